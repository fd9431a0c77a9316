/*
 * Gives each test a temporary folder path of its own and lets it read or extend files there
 * directly, behind the queue's back.
 */
#pragma once
// A scratch folder per test for the collector queue's files.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace collector_test {

class QueueFolder {
  public:
    QueueFolder() {
        static int counter = 0;
        // The process id separates test programs running side by side, the counter the folders
        // within one program.
        path_ = std::filesystem::temp_directory_path() /
                ("drill-collector-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears leftovers but creates nothing: the folder appears once the queue makes it.
        std::filesystem::remove_all(path_);
    }
    ~QueueFolder() {
        std::error_code ec;
        // The error_code form does not throw on a failed removal, which in a destructor would end
        // the program.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string Read(const char* name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Append(const char* name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary | std::ios::app) << text;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace collector_test
