#include <engine/services/file_io.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // Closes now and reports the error: a failing close can be the first sign of a lost write.
    int Close() {
        int rc = ::close(fd_);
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
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::filesystem::path BackupPathFor(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    backup += ".bak";
    return backup;
}

ReadResult ReadFile(const std::filesystem::path& path) {
    ReadResult result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        result.missing = (err == ENOENT);
        result.error = Describe("Cannot read file", path, ErrnoText(err));
        return result;
    }
    FileDescriptor guard(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.error = Describe("Cannot read file", path, ErrnoText(errno));
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.error = Describe("Cannot read file", path, ErrnoText(EISDIR));
        return result;
    }
    if (st.st_size > 0) {
        result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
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
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.ok = true;
    return result;
}

IoStatus WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, bool keepBackup) {
    static std::atomic<unsigned> counter{0};
    if (path.empty() || !path.has_filename()) {
        return IoStatus::Failure(Describe("Cannot write file", path, "the path names no file"));
    }
    std::filesystem::path temp = path;
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Fail("Cannot write file", path, errno);
    }
    FileDescriptor file(fd);
    auto abandon = [&](int err) {
        ::unlink(temp.c_str());
        return Fail("Cannot write file", path, err);
    };
    if (int err = WriteAll(fd, bytes)) {
        return abandon(err);
    }
    if (int err = FsyncRetry(fd)) {
        return abandon(err);
    }
    if (int err = file.Close()) {
        return abandon(err);
    }

    if (keepBackup && Exists(path)) {
        // A hard link keeps the target in place until the rename, so no instant exists without it.
        std::filesystem::path backup = BackupPathFor(path);
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
            int err = errno;
            ::unlink(temp.c_str());
            return Fail("Cannot replace backup", backup, err);
        }
        if (::link(path.c_str(), backup.c_str()) != 0) {
            // Without hard links, fall back to a copy of the old content.
            ReadResult old = ReadFile(path);
            IoStatus copied = old ? WriteFileAtomic(backup, old.bytes, false) : IoStatus::Failure(old.error);
            if (!copied) {
                ::unlink(temp.c_str());
                return IoStatus::Failure(Describe("Cannot keep backup", backup, copied.error));
            }
        }
    }

    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return abandon(errno);
    }
    if (int err = FsyncFolder(FolderOf(path))) {
        // The new content is in place; only its durability across power loss is in doubt.
        return Fail("Cannot flush folder of", path, err);
    }
    return IoStatus::Success();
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
                                   std::string* error) {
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
    for (int n = 1; Exists(target); ++n) {
        std::string counter("-");
        counter.append(std::to_string(n));
        target = base;
        target += counter;
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        if (error != nullptr) {
            *error = Describe("Cannot set aside file", path, ErrnoText(errno));
        }
        return {};
    }
    return target;
}

}  // namespace engine
