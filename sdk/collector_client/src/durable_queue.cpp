/*
 * Holds records in memory and mirrors them to an append-only log, beside an ack file that says how
 * many of the log's first lines are done with. Append, Acknowledge and the drops change memory at
 * once and leave the file work in pending_, under ioMutex_. Round, run under fileMutex_ by the
 * sync thread or by Flush, takes that work and writes it. The records and counters have no lock,
 * so calls that use them must not overlap. An empty folder means memory alone, without files or
 * thread.
 */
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

// write may accept just part of the data: if 60 of 100 bytes go, the next call offers the last 40.
// On false, some bytes may already be in the file.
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
    // The thread can leave its loop without a round after the latest Append, so one more runs here
    // while fd_ is still open.
    if (!folder_.empty()) {
        Flush();
    }
    if (fd_ >= 0) {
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
    // A last line without its newline was cut off by a crash mid-write.
    const std::size_t end = text.rfind('\n');
    const std::size_t whole = end == std::string::npos ? 0 : end + 1;
    if (whole != text.size()) {
        // Without the cut, the next append would join the torn half into one line. For the text
        // "a\nb\nc", whole is 4 and the last byte goes.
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
        // Dropping a sixteenth at a time spares a full queue a drop on each append: with a limit
        // of 1000, 62 records go and the next drop comes 62 appends later. Below 16 the share
        // rounds to 0, so one goes.
        const std::size_t chunk = options_.maxEvents / 16 > 0 ? options_.maxEvents / 16 : 1;
        DropOldest(chunk < records_.size() ? chunk : records_.size());
    }
    records_.emplace_back(record);
    if (folder_.empty()) {
        return true;
    }
    std::lock_guard lock(ioMutex_);
    // After a requested rewrite this line is not in its snapshot: it goes to the new log afterwards.
    pending_.appended.append(record);
    pending_.appended += '\n';
    return true;
}

// count must not exceed the records held; the callers see to that. The lines stay in the log and
// the ack moves past them, while removed_ lets a sender notice that records left the front.
void DurableQueue::DropOldest(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        records_.pop_front();
    }
    acked_ += count;
    dropped_ += count;
    removed_ += count;
    if (!folder_.empty()) {
        std::lock_guard lock(ioMutex_);
        pending_.ack = acked_;
        pending_.ackChanged = true;
    }
}

void DurableQueue::Acknowledge(std::size_t count) {
    if (count > records_.size()) {
        count = records_.size();
    }
    records_.erase(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count));
    acked_ += count;
    removed_ += count;
    if (folder_.empty()) {
        acked_ = 0;
        return;
    }
    RequestRewriteIfWorthIt();
}

// Rewriting the log is worth it once the delivered part outweighs what is left. The snapshot is every
// record still pending, so the lines appended but not yet written are part of it, not of the old log.
void DurableQueue::RequestRewriteIfWorthIt() {
    std::lock_guard lock(ioMutex_);
    // With 100 records left, the rewrite starts at 1425 acked lines. An empty queue asks for one
    // at once, which leaves an empty log.
    if (records_.empty() || acked_ > 4 * records_.size() + 1024) {
        pending_.rewrite = true;
        pending_.rewriteRecords.assign(records_.begin(), records_.end());
        // These lines are in the snapshot and would otherwise be written twice. From here acked_
        // counts lines of the new log, which starts at the first pending record.
        pending_.appended.clear();
        acked_ = 0;
    }
    pending_.ack = acked_;
    pending_.ackChanged = true;
}

void DurableQueue::Purge() {
    acked_ += records_.size();
    removed_ += records_.size();
    records_.clear();
    if (folder_.empty()) {
        acked_ = 0;
        return;
    }
    RequestRewriteIfWorthIt();
}

void DurableQueue::Flush() {
    if (folder_.empty()) {
        return;
    }
    std::lock_guard fileLock(fileMutex_);
    Round();
}

std::uint64_t DurableQueue::TakeDropped() {
    const std::uint64_t n = dropped_;
    dropped_ = 0;
    return n;
}

std::size_t DurableQueue::MemoryBytes() const {
    std::size_t bytes = 0;
    for (const std::string& r : records_) {
        // In libstdc++ up to 15 characters sit inside the string object; a longer text has a heap
        // block with a terminator, so capacity 30 adds 31 bytes.
        bytes += sizeof(std::string) + (r.capacity() > 15 ? r.capacity() + 1 : 0);
    }
    return bytes;
}

// The number is synced in a temporary file and then renamed over the old one, so a crash does not
// leave a half-written number under the final name. If the write fails, the old ack stays.
void DurableQueue::WriteAck(std::uint64_t ack) {
    const std::filesystem::path tmp = folder_ / (std::string(kAckName) + ".tmp");
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string text = std::to_string(ack) + "\n";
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

// One round of file work. A rewrite goes first: the new log holds the snapshot, the ack goes to zero
// before the rename (a crash between the two reads the old log from its start, so delivered records go
// again and the collector drops them by id; the other order could skip pending records). Then the lines
// appended since, one flush for all of them, then the ack.
void DurableQueue::Round() {
    {
        std::lock_guard lock(ioMutex_);
        // The swap keeps ioMutex_ held briefly, so Append does not wait for the disk, and it hands
        // emptied buffers back for reuse.
        std::swap(taken_, pending_);
        pending_.appended.clear();
        pending_.ackChanged = false;
        pending_.rewrite = false;
        pending_.rewriteRecords.clear();
    }
    const std::filesystem::path logPath = folder_ / kLogName;
    if (taken_.rewrite) {
        const std::filesystem::path tmp = folder_ / (std::string(kLogName) + ".tmp");
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        for (const std::string& r : taken_.rewriteRecords) {
            ok = ok && WriteAll(fd, r.data(), r.size()) && WriteAll(fd, "\n", 1);
        }
        ok = ok && ::fdatasync(fd) == 0;
        std::error_code ec;
        if (ok) {
            WriteAck(0);
            std::filesystem::rename(tmp, logPath, ec);
        }
        if (ok && !ec) {
            if (fd_ >= 0) {
                ::close(fd_);
            }
            // The descriptor follows its file through the rename, so later appends land in the new
            // log; hence O_APPEND when it was opened.
            fd_ = fd;
        } else {
            if (fd >= 0) {
                ::close(fd);
            }
            engine::log::Error("Collector queue: cannot rewrite " + logPath.string());
        }
    }
    if (!taken_.appended.empty() && fd_ >= 0) {
        if (!WriteAll(fd_, taken_.appended.data(), taken_.appended.size()) || ::fdatasync(fd_) != 0) {
            engine::log::Error("Collector queue: cannot append to " + logPath.string() + ": " +
                               std::strerror(errno));
        }
    }
    // Comes after the append because the ack may count lines that were written just now.
    if (taken_.ackChanged) {
        WriteAck(taken_.ack);
    }
    taken_.appended.clear();
    taken_.ackChanged = false;
    taken_.rewrite = false;
    taken_.rewriteRecords.clear();
}

void DurableQueue::SyncLoop() {
    std::unique_lock lock(stopMutex_);
    while (!stop_) {
        stopWake_.wait_for(lock, std::chrono::milliseconds(options_.syncIntervalMs),
                           [this] { return stop_; });
        // Released during the file work so that the destructor can set stop_ without waiting for
        // the disk; it then waits in join.
        lock.unlock();
        {
            std::lock_guard fileLock(fileMutex_);
            Round();
        }
        lock.lock();
    }
}

}  // namespace sdk::collector
