/*
 * Reads and replaces files through POSIX calls and reports failures as messages with path and
 * reason. New content goes to a temporary beside the target, which is flushed and closed; the old
 * file is optionally kept as a backup, the temporary is renamed over the target, and the folder is
 * flushed. That order is what protects the old content. The low-level write and flush helpers
 * return 0 or an errno value, which the public functions turn into a status. Leftover temporaries
 * are recognised purely by the form of their names.
 */
#include <engine/services/file_io.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <system_error>

namespace engine {
namespace {

std::string ErrnoText(int err) {
    return std::generic_category().message(err);
}

std::string Describe(std::string_view what, const std::filesystem::path& path, std::string_view reason) {
    std::string text;
    text.reserve(what.size() + path.native().size() + reason.size() + 6);
    text.append(what).append(" '").append(path.native()).append("': ").append(reason);
    return text;
}

IoStatus Fail(std::string_view what, const std::filesystem::path& path, int err) {
    return IoStatus::Failure(Describe(what, path, ErrnoText(err)));
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
  public:
    // Takes ownership: the number must not be closed elsewhere. A negative value means there is
    // nothing to close.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Two copies would close the same number twice, and the second close could hit an unrelated
    // file that had reused it.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now and reports the error: a failing close can be the first sign of a lost write.
    int Close() {
        int rc = ::close(fd_);
        // Cleared whatever close() returned, so the destructor does not close the number again.
        fd_ = -1;
        return rc == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

int WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write() may accept only part: if it takes 4096 of 10000 bytes, the loop goes on with the
        // remaining 5904 from the advanced pointer. An interrupted call is repeated; another error
        // ends the loop.
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

int FsyncRetry(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
    std::filesystem::path parent = path.parent_path();
    // A bare name such as "prefs.json" has an empty parent, which open() would reject, so the
    // current folder stands in.
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Some file systems refuse fsync on a folder (EINVAL); the rename is still done, so that is no failure.
int FsyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    FileDescriptor guard(fd);
    int err = FsyncRetry(fd);
    return (err == EINVAL || err == ENOTSUP) ? 0 : err;
}

bool Exists(const std::filesystem::path& path) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link without a target still counts as a taken
    // name.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::filesystem::path BackupPathFor(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    // Appended, not swapped for the extension: "prefs.json" gives "prefs.json.bak".
    backup += ".bak";
    return backup;
}

namespace {

std::string_view KindOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a fifo";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

std::string TooLarge(std::size_t maxBytes) {
    return "larger than the limit of " + std::to_string(maxBytes) + " bytes";
}

std::filesystem::path TemporaryFor(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = path;
    // The process id separates processes and the counter separates calls within one, as in
    // "prefs.json.tmp-4242-0". IsTemporaryName() must keep matching this form. Staying in the
    // target's folder suits rename(), which cannot cross file systems.
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return temp;
}

}  // namespace

ReadResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes) {
    ReadResult result;
    // Non-blocking, so that a fifo in the file's place is refused below instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        int err = errno;
        result.missing = (err == ENOENT);
        result.error = Describe("Cannot read file", path, ErrnoText(err));
        return result;
    }
    FileDescriptor guard(fd);
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one read below even if
    // the name changes meanwhile.
    if (::fstat(fd, &st) != 0) {
        result.error = Describe("Cannot read file", path, ErrnoText(errno));
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.error =
            Describe("Cannot read file", path,
                     std::string("it is ") + std::string(KindOf(st.st_mode)) + ", not a regular file");
        return result;
    }
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        result.error = Describe("Cannot read file", path, "it is " + TooLarge(maxBytes));
        return result;
    }
    // Only a reservation: the loop reads until end of file, whatever size was reported.
    result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.bytes.clear();
            result.error = Describe("Cannot read file", path, ErrnoText(errno));
            return result;
        }
        if (n == 0) {
            break;
        }
        // The file may grow while it is read: the cap holds for what is read, not only for what fstat said.
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.bytes.clear();
            result.error = Describe("Cannot read file", path, "it grew " + TooLarge(maxBytes));
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.ok = true;
    return result;
}

// Write, flush and close can each fail, so each is checked. `temp` is filled only on success; the
// caller must then rename or remove the file.
IoStatus WriteTemporary(const std::filesystem::path& path, std::string_view bytes,
                        std::filesystem::path& temp) {
    temp.clear();
    if (path.empty() || !path.has_filename()) {
        return IoStatus::Failure(Describe("Cannot write file", path, "the path names no file"));
    }
    std::filesystem::path name = TemporaryFor(path);
    // O_EXCL makes the open fail if the name exists, so no other file is overwritten and no link
    // is followed.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail("Cannot write file", path, errno);
    }
    FileDescriptor file(fd);
    // Receives the error code by value, so unlink() cannot disturb it.
    auto abandon = [&](int err) {
        ::unlink(name.c_str());
        return Fail("Cannot write file", path, err);
    };
    if (int err = WriteAll(fd, bytes)) {
        return abandon(err);
    }
    // Must come before the caller's rename: otherwise, after a power loss, the final name could
    // point to incomplete data.
    if (int err = FsyncRetry(fd)) {
        return abandon(err);
    }
    if (int err = file.Close()) {
        return abandon(err);
    }
    temp = std::move(name);
    return IoStatus::Success();
}

// A hard link shares the current content, so it preserves the old bytes only because the target is
// later replaced by rename, not written in place.
IoStatus KeepBackup(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? IoStatus::Success() : Fail("Cannot keep backup of", path, errno);
    }
    const std::filesystem::path backup = BackupPathFor(path);
    struct stat old {};
    if (::lstat(backup.c_str(), &old) == 0 && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        // A directory (or device, fifo) cannot be renamed over: move it out of the way for good.
        std::string error;
        if (SetFileAside(backup, "blocked", &error).empty()) {
            return IoStatus::Failure(Describe("Cannot keep backup", backup, error));
        }
    }
    // link() refuses an existing name, so the second name is first made under a temporary one.
    const std::filesystem::path temp = TemporaryFor(backup);
    if (::link(path.c_str(), temp.c_str()) != 0) {
        // Without hard links, fall back to a copy of the old content.
        ReadResult current = ReadFile(path);
        // ReadFile() runs with its default cap here, so an old file above 16 MiB fails on this
        // route and gets no new backup.
        if (!current) {
            return IoStatus::Failure(Describe("Cannot keep backup", backup, current.error));
        }
        std::filesystem::path copy;
        if (IoStatus written = WriteTemporary(backup, current.bytes, copy); !written) {
            return IoStatus::Failure(Describe("Cannot keep backup", backup, written.error));
        }
        if (::rename(copy.c_str(), backup.c_str()) != 0) {
            int err = errno;
            ::unlink(copy.c_str());
            return Fail("Cannot keep backup", backup, err);
        }
        return IoStatus::Success();
    }
    if (::rename(temp.c_str(), backup.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail("Cannot keep backup", backup, err);
    }
    return IoStatus::Success();
}

IoStatus SyncFolder(const std::filesystem::path& folder) {
    if (int err = FsyncFolder(folder)) {
        return Fail("Cannot flush folder", folder, err);
    }
    return IoStatus::Success();
}

IoStatus WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, bool keepBackup) {
    std::filesystem::path temp;
    if (IoStatus written = WriteTemporary(path, bytes, temp); !written) {
        return written;
    }
    IoStatus result;
    // Done after the temporary is complete, so a failed write leaves the earlier backup alone, and
    // before the rename, since afterwards `path` names the new content.
    if (keepBackup) {
        // The backup is a convenience: failing to keep it must never cost the new content its save.
        if (IoStatus backup = KeepBackup(path); !backup) {
            result.warning = backup.error;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail("Cannot write file", path, err);
    }
    // A rename changes the folder, so the folder needs its own flush. A failure returned from here
    // does not mean the old content is still there.
    if (int err = FsyncFolder(FolderOf(path))) {
        // The new content is in place; only its durability across power loss is in doubt.
        return Fail("Cannot flush folder of", path, err);
    }
    return result;
}

bool IsTemporaryName(std::string_view fileName) {
    // The last marker decides. "prefs.json.tmp-4242-0" leaves "4242-0", which splits at the dash
    // into two runs of digits; "a.tmp-12-" fails for its empty second part and "a.tmp-1-2-3" for
    // the extra dash.
    const std::size_t mark = fileName.rfind(".tmp-");
    if (mark == std::string_view::npos || mark == 0) {
        return false;
    }
    std::string_view rest = fileName.substr(mark + 5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) {
        return false;
    }
    auto digits = [](std::string_view text) {
        for (char c : text) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        return true;
    };
    return digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// The process id in a name is not compared with running processes, so call this when no writer is
// at work in the folder.
std::size_t RemoveStaleTemporaries(const std::filesystem::path& folder, std::string_view prefix) {
    std::size_t removed = 0;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return 0;
    }
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !IsTemporaryName(name)) {
            continue;
        }
        struct stat st {};
        // Links are not followed: a symbolic link is itself removed, and a directory with a
        // matching name stays. Only a successful unlink() is counted.
        if (::lstat(entry.path().c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) &&
            ::unlink(entry.path().c_str()) == 0) {
            ++removed;
        }
    }
    return removed;
}

IoStatus EnsureDirectory(const std::filesystem::path& path) {
    if (path.empty()) {
        return IoStatus::Failure(Describe("Cannot create folder", path, "the path is empty"));
    }
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        return IoStatus::Failure(Describe("Cannot create folder", path, ec.message()));
    }
    if (!std::filesystem::is_directory(path, ec)) {
        return IoStatus::Failure(
            Describe("Cannot create folder", path, "a file with that name is in the way"));
    }
    return IoStatus::Success();
}

std::filesystem::path SetFileAside(const std::filesystem::path& path, std::string_view tag,
                                   std::string* error, bool keepOriginal) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);

    std::string suffix;
    suffix.append(".").append(tag).append("-").append(stamp);
    std::filesystem::path base = path;
    base += suffix;
    std::filesystem::path target = base;
    // Files set aside within the same second share the stamp, so a later one tries "-1", then
    // "-2".
    for (int n = 1; Exists(target); ++n) {
        std::string counter("-");
        counter.append(std::to_string(n));
        // Restarted from the base, or the counters would pile up as "-1-2".
        target = base;
        target += counter;
    }
    // If linking fails, control falls through to the rename, so even with `keepOriginal` the
    // original place may end up empty.
    if (keepOriginal && ::link(path.c_str(), target.c_str()) == 0) {
        return target;
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        // `error` is optional: callers that need only the returned path may pass null. On success
        // it is left untouched.
        if (error != nullptr) {
            *error = Describe("Cannot set aside file", path, ErrnoText(errno));
        }
        return {};
    }
    return target;
}

}  // namespace engine
