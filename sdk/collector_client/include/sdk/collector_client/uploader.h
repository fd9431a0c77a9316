#pragma once
// Sends the durable queue to the collector in batches, through a transport the host provides (the
// HTTP POST to the collector's "/events").
//
// A batch goes when no other is in flight, the device is online, any back-off has passed, and either
// `batchSize` records wait or `intervalSeconds` passed since the last batch. Body:
//   {"api_key":"...","events":[<record>,...],"dropped_events":N}
// where N is how many records the queue dropped for space since the last delivered batch. A delivered
// batch is acknowledged (gone from disk); a failed one stays and the next try waits
// min(backoffMaxSeconds, backoffBaseSeconds * 2^(failures-1)), scaled by a random factor in [0.5, 1] so
// many clients do not retry in step. A batch the collector refuses as malformed is dropped (sending it
// again cannot succeed) and its size added to the dropped count.
//
// Ownership: borrows the queue and the transport, which must outlive it. Main thread only: the transport
// must call back on the main thread.

#include <sdk/collector_client/durable_queue.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace sdk::collector {

enum class SendResult : std::uint8_t { Delivered, Failed, Refused };

class ITransport {
  public:
    virtual ~ITransport() = default;
    // Posts `body`; `done` runs once with the outcome, on the main thread, possibly before Send returns.
    virtual void Send(std::string_view body, std::function<void(SendResult)> done) = 0;
};

struct UploadOptions {
    std::size_t batchSize = 50;
    double intervalSeconds = 10.0;
    double backoffBaseSeconds = 1.0;
    double backoffMaxSeconds = 300.0;
};

class Uploader {
  public:
    Uploader(DurableQueue& queue, ITransport& transport, std::string apiKey, UploadOptions options = {},
             std::uint64_t seed = 0);
    ~Uploader();
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    // Called once a frame with the loop's clock; sends a batch when one is due.
    void Tick(double nowSeconds, bool online);

    bool InFlight() const { return inFlight_; }
    int Failures() const { return failures_; }
    double NextAttemptAt() const { return nextAttempt_; }
    std::uint64_t DeliveredCount() const { return delivered_; }

  private:
    void OnResult(SendResult result, std::size_t count, std::uint64_t dropped, double now);

    DurableQueue* queue_;
    ITransport* transport_;
    std::string apiKey_;
    UploadOptions options_;
    std::mt19937_64 random_;
    std::string body_;
    bool inFlight_ = false;
    int failures_ = 0;
    double lastSend_ = 0.0;
    double nextAttempt_ = 0.0;
    double now_ = 0.0;
    std::uint64_t droppedUnreported_ = 0;
    std::uint64_t delivered_ = 0;
    // Cleared when the uploader goes, so a late transport callback does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sdk::collector
