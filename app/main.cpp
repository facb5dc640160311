// kerb: the city car game, headless.
#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    CLI::App app{"kerb: a 3D city car game, run headless on its own engine layer"};
    app.set_version_flag("--version", "kerb 0.1.0");
    app.require_subcommand(0, 1);
    CLI11_PARSE(app, argc, argv);
    if (argc == 1) std::puts(app.help().c_str());
    return 0;
}
