#pragma once
// The collector client's queue of events not yet delivered, kept on disk so a killed process loses
// nothing it accepted.
//
// Layout in its folder: "events.log" holds one record per line (appended, never edited in place) and
// "events.ack" the number of leading lines already delivered or dropped (written to a temporary file and
// renamed). Append writes the line to the file before it returns, so a SIGKILL right after it keeps the
// event (the page cache survives the process); a worker thread flushes the file to the device at most
// `syncIntervalMs` after a write, so one flush covers every record appended meanwhile (group commit). A
// power cut can therefore lose at most that interval. At load, a torn last line (no newline) is cut off.
//
// Bounded: above `maxEvents` the oldest records go first, a sixteenth of the cap at a time (so the ack
// file is not rewritten per event), and DroppedCount grows by their number until TakeDropped reads it.
// Delivery is at least once: a crash between an upload and its acknowledgement sends those records
// again, so each record carries its own id for the collector to drop duplicates.
//
// An empty folder keeps the queue in memory only. I/O failures are logged naming the file and keep the
// records in memory. Main thread only (the worker only flushes).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace sdk::collector {

struct QueueOptions {
    std::size_t maxEvents = 10000;
    int syncIntervalMs = 200;
};

class DurableQueue {
  public:
    explicit DurableQueue(std::filesystem::path folder = {}, QueueOptions options = {});
    ~DurableQueue();
    DurableQueue(const DurableQueue&) = delete;
    DurableQueue& operator=(const DurableQueue&) = delete;

    // Appends one record (no newline inside). False when it could not be written (still kept in memory).
    bool Append(std::string_view record);

    std::size_t Size() const { return records_.size(); }
    bool Empty() const { return records_.empty(); }
    // The i-th oldest record not yet acknowledged.
    const std::string& At(std::size_t i) const { return records_[i]; }

    // The oldest `count` records were delivered: forget them for good.
    void Acknowledge(std::size_t count);
    // Deletes every record, on disk too.
    void Purge();

    // Records ever removed from the front (acknowledged, dropped or purged): lets an upload in flight
    // tell how many of its records already went another way.
    std::uint64_t RemovedCount() const { return removed_; }

    std::uint64_t DroppedCount() const { return dropped_; }
    // The dropped count since the last call, then zero.
    std::uint64_t TakeDropped();

    // Bytes held in memory by the records (text and bookkeeping), for the memory figures.
    std::size_t MemoryBytes() const;

  private:
    void Load();
    void WriteAck();
    void Compact();
    void DropOldest(std::size_t count);
    void SyncLoop();

    std::filesystem::path folder_;
    QueueOptions options_;
    int fd_ = -1;
    std::deque<std::string> records_;
    // Lines of events.log before the first record in records_.
    std::uint64_t acked_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t removed_ = 0;
    std::string line_;

    std::mutex fdMutex_;  // held by the worker while it flushes, and when fd_ is replaced
    std::atomic<bool> dirty_{false};
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stop_ = false;
    std::thread syncThread_;
};

}  // namespace sdk::collector
