// The game's configuration assets through the asset service: the first byte picks which of the five files
// the rest replaces. Loading gives a configuration or an AssetError naming one of the files; never a crash.
#include "fuzz_check.h"

#include <drill/game_config.h>

#include <engine/json/asset_reader.h>
#include <engine/log.h>
#include <engine/services/file_io.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr std::array<const char*, 5> kFiles = {"CoreGameplayConfigs.json", "DrillRig.json",
                                               "LevelLayout.json", "CarLauncher.json", "RunWindows.json"};

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

std::array<std::string, kFiles.size()>& Originals() {
    static std::array<std::string, kFiles.size()> originals;
    return originals;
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
    std::string pattern = (ScratchRoot() / "drill-config-fuzz-XXXXXX").string();
    drill_fuzz::Check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    Folder() = pattern;
    std::atexit(RemoveFolder);
    for (std::size_t i = 0; i < kFiles.size(); ++i) {
        engine::ReadResult read = engine::ReadFile(drill::DefaultAssetsDir() / kFiles[i]);
        drill_fuzz::Check(read.ok, "the tree's assets can be read");
        Originals()[i] = read.bytes;
        drill_fuzz::Check(bool(engine::WriteFileAtomic(Folder() / kFiles[i], read.bytes)), "assets copied");
    }
    engine::log::SetLevel(engine::LogLevel::Off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t which = data[0] % kFiles.size();
    const std::filesystem::path file = Folder() / kFiles[which];
    drill_fuzz::Check(
        bool(engine::WriteFileAtomic(file, {reinterpret_cast<const char*>(data) + 1, size - 1})),
        "the input can be written");
    try {
        drill::GameConfig config = drill::LoadGameConfig(Folder());
        drill_fuzz::Check(!config.rig.heads.empty(), "an accepted rig has a drill head");
    } catch (const engine::json::AssetError& error) {
        bool named = false;
        for (const char* name : kFiles) {
            named = named || std::string_view(error.what()).find(name) != std::string_view::npos;
        }
        drill_fuzz::Check(named, "an asset error names the file");
    }
    drill_fuzz::Check(bool(engine::WriteFileAtomic(file, Originals()[which])), "the asset is put back");
    return 0;
}
