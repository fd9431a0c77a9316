#pragma once
// The collector client's queue of events not yet delivered, kept on disk so a killed process loses at
// most the last moment's events.
//
// Layout in its folder: "events.log" holds one record per line (appended, never edited in place) and
// "events.ack" the number of leading lines already delivered or dropped (written to a temporary file and
// renamed). At load, a torn last line (no newline) is cut off.
//
// Group commit: the main thread never touches the disk after the load. Append, Acknowledge and Purge
// change the queue in memory and leave the file work to a worker, which every `syncIntervalMs` writes
// what was appended meanwhile, flushes it to the device once for all of it, then records the ack (or
// rewrites the log when most of it was delivered). A record appended more than that interval before a
// SIGKILL or a power cut is on disk; Flush (also run when the queue goes) does the round at once.
//
// Bounded: above `maxEvents` the oldest records go first, a sixteenth of the cap at a time, and
// DroppedCount grows by their number until TakeDropped reads it. Delivery is at least once: a crash
// between an upload and its ack on disk sends those records again, so each record carries its own id
// for the collector to drop duplicates.
//
// An empty folder keeps the queue in memory only. I/O failures are logged naming the file and keep the
// records in memory. Main thread only (the worker only does the file work).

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
#include <vector>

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

    // Appends one record (no newline inside).
    bool Append(std::string_view record);

    std::size_t Size() const { return records_.size(); }
    bool Empty() const { return records_.empty(); }
    // The i-th oldest record not yet acknowledged.
    const std::string& At(std::size_t i) const { return records_[i]; }

    // The oldest `count` records were delivered: forget them for good.
    void Acknowledge(std::size_t count);
    // Deletes every record, on disk too (at the next round; Flush for at once).
    void Purge();
    // Does the pending file work now, on the calling thread.
    void Flush();

    // Records ever removed from the front (acknowledged, dropped or purged): lets an upload in flight
    // tell how many of its records already went another way.
    std::uint64_t RemovedCount() const { return removed_; }
    std::uint64_t DroppedCount() const { return dropped_; }
    // The dropped count since the last call, then zero.
    std::uint64_t TakeDropped();

    // Bytes held in memory by the records (text and bookkeeping), for the memory figures.
    std::size_t MemoryBytes() const;

  private:
    // What the main thread hands the worker, under ioMutex_.
    struct Pending {
        std::string appended;  // lines to append to the current log
        std::uint64_t ack = 0;
        bool ackChanged = false;
        bool rewrite = false;  // replace the log by `rewriteRecords` (the ack then counts from 0)
        std::vector<std::string> rewriteRecords;
    };

    void Load();
    void DropOldest(std::size_t count);
    void RequestRewriteIfWorthIt();
    void Round();  // under fileMutex_
    void WriteAck(std::uint64_t ack);
    void SyncLoop();

    std::filesystem::path folder_;
    QueueOptions options_;
    std::deque<std::string> records_;
    // Lines of events.log (as it will be once the pending work is done) before records_.front().
    std::uint64_t acked_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t removed_ = 0;

    std::mutex ioMutex_;  // guards pending_ (held briefly by Append)
    Pending pending_;
    Pending taken_;         // the worker's copy, reused so rounds keep their storage
    std::mutex fileMutex_;  // held for a whole round of file work
    int fd_ = -1;
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stop_ = false;
    std::thread syncThread_;
};

}  // namespace sdk::collector
