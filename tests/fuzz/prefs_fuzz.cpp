// Preferences from any file content: the store never crashes, starts with what it could read, and what it
// saves loads back to the same values.
#include "fuzz_check.h"

#include <engine/log.h>
#include <engine/services/file_io.h>
#include <engine/services/prefs.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

// Every run writes files with fsync: in memory (tmpfs) that costs next to nothing, on a disk it would
// leave a few hundred runs a second.
std::filesystem::path ScratchRoot() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (ScratchRoot() / "drill-prefs-fuzz-XXXXXX").string();
    drill_fuzz::Check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    Folder() = pattern;
    std::atexit(RemoveFolder);
    engine::log::SetLevel(engine::LogLevel::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = Folder() / "prefs.json";
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        std::filesystem::remove(entry.path());
    }
    drill_fuzz::Check(bool(engine::WriteFileAtomic(file, {reinterpret_cast<const char*>(data), size})),
                      "the input can be written");
    std::string first;
    {
        engine::Prefs prefs(file);
        prefs.SetInt("fuzz.touched", 1);  // makes Save write even when nothing was restored
        prefs.DeleteKey("fuzz.touched");
        // Taken after the touch: an input may hold that very key, which the touch removes.
        first = prefs.ToJson();
        drill_fuzz::Check(bool(prefs.Save()), "loaded preferences can be saved");
    }
    engine::Prefs reloaded(file);
    drill_fuzz::Check(reloaded.ToJson() == first, "saved preferences load back to the same values");
    return 0;
}
