// Save files from untrusted bytes: whatever lies at the save's path, opening it ends as a
// store that plays (the save loaded, or moved aside and started afresh), never as a crash,
// a hang or a lost file. A store that took the file must then save and read back a value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/store/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    std::string folder;
    Setup() {
        kerb::Log::SetEcho(false);
        // In memory where there is such a folder: every open syncs, and a disk's syncs would
        // hold the fuzzer to a few dozen inputs a second.
        std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/kerb-fuzz-save-XXXXXX";
        if (mkdtemp(tmpl.data())) folder = tmpl;
    }
    ~Setup() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (setup.folder.empty()) return 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(setup.folder, ec))
        fs::remove_all(e.path(), ec);
    const std::string path = setup.folder + "/save.db";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    {
        auto store = kerb::SqliteStore::Open(path);
        switch (store->OpenResult()) {
            case kerb::StoreOpenResult::Recovered:
                // The bytes are kept, byte for byte, in the backup.
                if (fs::file_size(store->BackupPath(), ec) != size) __builtin_trap();
                [[fallthrough]];
            case kerb::StoreOpenResult::Opened:
            case kerb::StoreOpenResult::Created:
                for (const auto& e : store->Entries())
                    (void)store->TypeOf(e.key);
                if (!store->SetInt("fuzz.money", 1007) || store->GetInt("fuzz.money") != 1007)
                    __builtin_trap();
                break;
            case kerb::StoreOpenResult::MemoryOnly:
                break;  // a file SQLite can neither use nor call damaged: left as it is
        }
    }
    {
        // What was saved opens again.
        auto again = kerb::SqliteStore::Open(path);
        if (again->OpenResult() == kerb::StoreOpenResult::Opened &&
            again->GetInt("fuzz.money") != 1007 && again->HasKey("fuzz.money"))
            __builtin_trap();
    }
    kerb::Log::Clear();
    return 0;
}
