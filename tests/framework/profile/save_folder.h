#pragma once
// A scratch persistent-data folder per test, and the project container the player-data tests start:
// a save-system binding of DataContainer over that folder, then whatever installers the test runs.

#include <fw/data/data_container.h>

#include <engine/di/container.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace player_data_test {

class SaveFolder {
  public:
    SaveFolder() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("drill-playerdata-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~SaveFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    // The persistent data folder; the records live in its "Saves".
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path File(const std::string& stem) const { return root_ / "Saves" / (stem + ".sav"); }

    std::string Read(const std::string& stem) const {
        std::ifstream in(File(stem), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& stem, const std::string& text) const {
        std::filesystem::create_directories(File(stem).parent_path());
        std::ofstream(File(stem), std::ios::binary) << text;
    }
    // File names in "Saves", sorted.
    std::vector<std::string> SaveFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "Saves")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path root_;
};

// Binds DataContainer single over the folder, as the save-system installer does.
inline void BindSaveSystem(engine::di::Container& container, const SaveFolder& folder) {
    container.Bind<fw::data::DataContainer>().FromInstance(
        std::make_shared<fw::data::DataContainer>(folder.Root()));
}

}  // namespace player_data_test
