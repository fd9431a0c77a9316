#pragma once
// Crash-safe file access for everything the game persists (saves, prefs). Nothing here throws: every
// failure comes back as a result whose message names the file and the reason.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Outcome of an operation that produces nothing but success or an error message.
struct IoStatus {
    bool ok = true;
    std::string error;  // "<what> '<path>': <reason>" when !ok

    explicit operator bool() const { return ok; }
    static IoStatus Success() { return {}; }
    static IoStatus Failure(std::string message) { return {false, std::move(message)}; }
};

// Outcome of ReadFile. `missing` tells "no such file" (a normal first start) apart from other errors.
struct ReadResult {
    bool ok = false;
    bool missing = false;
    std::string bytes;
    std::string error;

    explicit operator bool() const { return ok; }
};

// Reads the whole file as bytes.
ReadResult ReadFile(const std::filesystem::path& path);

// Replaces `path` with `bytes` so that a crash or failure at any point leaves either the old or the new
// content in place, never a torn file: writes "<name>.tmp-<pid>-<n>" in the same folder, flushes it to disk,
// optionally keeps the previous file as "<name>.bak", renames the temporary over the target and flushes the
// folder. The folder must exist. On failure the temporary is removed and the old file is untouched.
IoStatus WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, bool keepBackup = false);

// Creates the folder and its parents when missing. Fails when the path or a parent is not a folder.
IoStatus EnsureDirectory(const std::filesystem::path& path);

// Moves a damaged file out of the way, keeping it for inspection, as "<name>.<tag>-<YYYYmmdd-HHMMSS>"
// (with a counter appended if that name is taken). Returns the new path, or empty with `error` set.
std::filesystem::path SetFileAside(const std::filesystem::path& path, std::string_view tag,
                                   std::string* error);

// Path of the backup WriteFileAtomic keeps: "<name>.bak" next to the file.
std::filesystem::path BackupPathFor(const std::filesystem::path& path);

}  // namespace engine
