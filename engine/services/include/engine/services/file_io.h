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
    // A side problem that did not stop the operation (the backup could not be kept); empty when none.
    std::string warning;

    explicit operator bool() const { return ok; }
    static IoStatus Success() { return {}; }
    static IoStatus Failure(std::string message) { return {false, std::move(message), {}}; }
};

// Outcome of ReadFile. `missing` tells "no such file" (a normal first start) apart from other errors.
struct ReadResult {
    bool ok = false;
    bool missing = false;
    std::string bytes;
    std::string error;

    explicit operator bool() const { return ok; }
};

// Largest file ReadFile accepts unless told otherwise. Everything the game reads is far smaller; the cap
// keeps a link to a device or an endless file from eating memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{16} << 20;

// Reads the whole file as bytes. Only a regular file (a symbolic link to one is fine) of at most `maxBytes`
// is read: a directory, device, fifo or socket, or a larger file, is refused with an error naming it.
// Never blocks on a fifo.
ReadResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes = kMaxReadBytes);

// Replaces `path` with `bytes` so that a crash or failure at any point leaves either the old or the new
// content in place, never a torn file: writes "<name>.tmp-<pid>-<n>" in the same folder, flushes it to disk,
// optionally keeps the previous file as "<name>.bak", renames the temporary over the target and flushes the
// folder. The folder must exist. On failure the temporary is removed and the old file is untouched.
// Keeping the backup is best effort: when it fails the write still goes ahead and `warning` says why (a
// directory or other non-file in the backup's place is set aside first, so the next backup can be made).
IoStatus WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, bool keepBackup = false);

// The steps of WriteFileAtomic, for callers that commit several files together.
// Writes `bytes` to a fresh "<name>.tmp-<pid>-<n>" next to `path` and flushes it to disk; `temp` gets its
// path.
IoStatus WriteTemporary(const std::filesystem::path& path, std::string_view bytes,
                        std::filesystem::path& temp);
// Makes "<name>.bak" a second name of the current `path` (replacing the old backup atomically; a copy where
// hard links are not supported). Nothing to do when `path` does not exist.
IoStatus KeepBackup(const std::filesystem::path& path);
// Flushes a folder's entries (renames, creations) to disk.
IoStatus SyncFolder(const std::filesystem::path& folder);

// True for names WriteTemporary makes: "<anything>.tmp-<digits>-<digits>".
bool IsTemporaryName(std::string_view fileName);
// Removes the temporaries a killed writer left in `folder` whose names start with `prefix` (all when empty).
// Returns how many were removed; a folder that cannot be listed removes nothing.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix = {});

// Creates the folder and its parents when missing. Fails when the path or a parent is not a folder.
IoStatus EnsureDirectory(const std::filesystem::path& path);

// Moves a damaged file out of the way, keeping it for inspection, as "<name>.<tag>-<YYYYmmdd-HHMMSS>"
// (with a counter appended if that name is taken). Returns the new path, or empty with `error` set.
// With `keepOriginal` the file gets the new name as a second name (a hard link) and stays where it is, so
// its place is never empty until the caller replaces it; what cannot be linked (a directory) is moved.
std::filesystem::path SetFileAside(const std::filesystem::path& path, std::string_view tag,
                                   std::string* error, bool keepOriginal = false);

// Path of the backup WriteFileAtomic keeps: "<name>.bak" next to the file.
std::filesystem::path BackupPathFor(const std::filesystem::path& path);

}  // namespace engine
