// The benchmarks' entry point: the game's types are known by name before any runs.
#include <benchmark/benchmark.h>

#include "app/game_types.h"
#include "bench/child_process.h"
#include "engine/core/component.h"
#include "engine/core/type_registry.h"

int main(int argc, char** argv) {
    kerb::app::RegisterGameTypes(kerb::TypeRegistry::Get());
    if (auto rc = kerb::bench::RunAsMeasuringChild(argc, argv)) return *rc;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
