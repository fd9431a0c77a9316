#include <sdk/collector_client/durable_queue.h>

#include <engine/log.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sdk::collector {

namespace {

constexpr const char* kLogName = "events.log";
constexpr const char* kAckName = "events.ack";

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

DurableQueue::DurableQueue(std::filesystem::path folder, QueueOptions options)
    : folder_(std::move(folder)), options_(options) {
    if (options_.maxEvents == 0) {
        options_.maxEvents = 1;
    }
    if (folder_.empty()) {
        return;
    }
    Load();
    syncThread_ = std::thread([this] { SyncLoop(); });
}

DurableQueue::~DurableQueue() {
    {
        std::lock_guard lock(stopMutex_);
        stop_ = true;
    }
    stopWake_.notify_all();
    if (syncThread_.joinable()) {
        syncThread_.join();
    }
    if (fd_ >= 0) {
        ::fdatasync(fd_);
        ::close(fd_);
    }
}

void DurableQueue::Load() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::filesystem::path logPath = folder_ / kLogName;
    std::uint64_t ack = 0;
    if (std::ifstream ackFile(folder_ / kAckName); ackFile) {
        ackFile >> ack;
    }
    std::string text;
    if (std::ifstream in(logPath, std::ios::binary); in) {
        std::ostringstream all;
        all << in.rdbuf();
        text = std::move(all).str();
    }
    // A last line without its newline was cut off by a crash mid-write: it was never accepted.
    const std::size_t end = text.rfind('\n');
    const std::size_t whole = end == std::string::npos ? 0 : end + 1;
    if (whole != text.size()) {
        std::filesystem::resize_file(logPath, whole, ec);
        if (ec) {
            engine::log::Error("Collector queue: cannot cut the torn record off " + logPath.string() + ": " +
                               ec.message());
        }
    }
    std::uint64_t line = 0;
    std::size_t start = 0;
    while (start < whole) {
        const std::size_t stop = text.find('\n', start);
        if (line >= ack && stop > start) {
            records_.emplace_back(text, start, stop - start);
        }
        ++line;
        start = stop + 1;
    }
    acked_ = ack < line ? ack : line;
    fd_ = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        engine::log::Error("Collector queue: cannot open " + logPath.string() + ": " + std::strerror(errno));
    }
    if (records_.size() > options_.maxEvents) {
        DropOldest(records_.size() - options_.maxEvents);
    }
}

bool DurableQueue::Append(std::string_view record) {
    if (records_.size() >= options_.maxEvents) {
        const std::size_t chunk = options_.maxEvents / 16 > 0 ? options_.maxEvents / 16 : 1;
        DropOldest(chunk < records_.size() ? chunk : records_.size());
    }
    records_.emplace_back(record);
    if (folder_.empty()) {
        return true;
    }
    if (fd_ < 0) {
        return false;
    }
    line_.assign(record);
    line_ += '\n';
    if (!WriteAll(fd_, line_.data(), line_.size())) {
        engine::log::Error("Collector queue: cannot append to " + (folder_ / kLogName).string() + ": " +
                           std::strerror(errno));
        return false;
    }
    dirty_.store(true, std::memory_order_release);
    return true;
}

void DurableQueue::DropOldest(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        records_.pop_front();
    }
    acked_ += count;
    dropped_ += count;
    removed_ += count;
    WriteAck();
}

void DurableQueue::Acknowledge(std::size_t count) {
    if (count > records_.size()) {
        count = records_.size();
    }
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count));
    acked_ += count;
    removed_ += count;
    // Rewriting the log is worth it once the delivered part outweighs what is left.
    if (!folder_.empty() && (records_.empty() || acked_ > 4 * records_.size() + 1024)) {
        Compact();
    } else {
        WriteAck();
    }
}

void DurableQueue::Purge() {
    acked_ += records_.size();
    removed_ += records_.size();
    records_.clear();
    Compact();
}

std::uint64_t DurableQueue::TakeDropped() {
    const std::uint64_t n = dropped_;
    dropped_ = 0;
    return n;
}

std::size_t DurableQueue::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const std::string& r : records_) {
        bytes += sizeof(std::string) + (r.capacity() > 15 ? r.capacity() + 1 : 0);
    }
    return bytes;
}

void DurableQueue::WriteAck() {
    if (folder_.empty()) {
        return;
    }
    const std::filesystem::path tmp = folder_ / (std::string(kAckName) + ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string text = std::to_string(acked_) + "\n";
    const bool ok = fd >= 0 && WriteAll(fd, text.data(), text.size()) && ::fdatasync(fd) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(tmp, folder_ / kAckName, ec);
    }
    if (!ok || ec) {
        engine::log::Error("Collector queue: cannot write " + (folder_ / kAckName).string());
    }
}

// Writes the records still pending to a new log, sets the ack to zero, then swaps the new log in. A crash
// before the ack rewrite leaves the old log and ack, which agree; one between the ack rewrite and the
// rename leaves the old log read from its start, so records already delivered go again and the collector
// drops them by id. The other order could skip pending records, which would be a loss.
void DurableQueue::Compact() {
    if (folder_.empty()) {
        acked_ = 0;
        return;
    }
    const std::filesystem::path logPath = folder_ / kLogName;
    const std::filesystem::path tmp = folder_ / (std::string(kLogName) + ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (const std::string& r : records_) {
        ok = ok && WriteAll(fd, r.data(), r.size()) && WriteAll(fd, "\n", 1);
    }
    ok = ok && ::fdatasync(fd) == 0;
    std::error_code ec;
    if (ok) {
        // The ack goes to zero first: after the rename, every line of the new log is pending.
        const std::uint64_t acked = acked_;
        acked_ = 0;
        WriteAck();
        std::filesystem::rename(tmp, logPath, ec);
        if (ec) {
            acked_ = acked;
            WriteAck();
        }
    }
    if (!ok || ec) {
        if (fd >= 0) {
            ::close(fd);
        }
        engine::log::Error("Collector queue: cannot rewrite " + logPath.string());
        WriteAck();
        return;
    }
    std::lock_guard lock(fdMutex_);
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

// Every record appended during one interval shares the interval's single flush. Appends never wait for
// it: they only raise the dirty flag.
void DurableQueue::SyncLoop() {
    std::unique_lock lock(stopMutex_);
    while (!stop_) {
        stopWake_.wait_for(lock, std::chrono::milliseconds(options_.syncIntervalMs),
                           [this] { return stop_; });
        if (dirty_.exchange(false, std::memory_order_acq_rel)) {
            std::lock_guard fdLock(fdMutex_);
            if (fd_ >= 0) {
                ::fdatasync(fd_);
            }
        }
    }
}

}  // namespace sdk::collector
