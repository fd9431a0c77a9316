#pragma once
// Events kept by a network until its SDK is ready, and the flush that replays them in order.
//
// Each buffered item is a copy of the event (name and table), so a caller reusing its table cannot
// change what was buffered. The buffer is bounded: at `limit` items the oldest goes first and Dropped()
// counts it, since an SDK that never becomes ready must not hold the whole run's events.
// EventBuffer and EventFlusher are made anew for each network. Main thread only.

#include <fw/analytics/analytics.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace fw::analytics {

struct HolderItem {
    std::string EventName;
    EventParameters Parameters;
};

class EventBuffer {
  public:
    static constexpr std::size_t kDefaultLimit = 1000;

    EventBuffer() = default;
    explicit EventBuffer(std::size_t limit) : limit_(limit > 0 ? limit : 1) {}

    void SetLimit(std::size_t limit) { limit_ = limit > 0 ? limit : 1; }
    void Add(std::string_view eventName, const EventParameters& parameters) {
        if (buffer_.size() >= limit_) {
            buffer_.pop_front();
            ++dropped_;
        }
        buffer_.push_back({std::string(eventName), parameters});
    }
    void ClearBuffer() { buffer_.clear(); }
    const std::deque<HolderItem>& Buffer() const { return buffer_; }
    // Hands the items over and leaves the buffer empty.
    std::deque<HolderItem> Take() { return std::exchange(buffer_, {}); }
    std::uint64_t Dropped() const { return dropped_; }

  private:
    std::deque<HolderItem> buffer_;
    std::size_t limit_ = kDefaultLimit;
    std::uint64_t dropped_ = 0;
};

class EventFlusher {
  public:
    // Tracks every buffered item on `network`, oldest first, and empties the buffer. The items are taken
    // out first, so a network that buffers again during the flush (still not ready) keeps their order.
    void FlushEvents(EventBuffer& buffer, IAnalytics& network) {
        for (const HolderItem& item : buffer.Take()) {
            network.Track(item.EventName, item.Parameters);
        }
    }
};

}  // namespace fw::analytics
