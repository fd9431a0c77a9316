/*
 * Sends the queue's oldest records in batches, one batch in flight at a time. Tick builds the body
 * and hands it to the transport, whose callback leads to OnResult. Records stay in the queue until
 * a result other than Failed, so a failed batch is built again after a growing delay.
 */
#include <sdk/collector_client/uploader.h>

#include <algorithm>
#include <cmath>

namespace sdk::collector {

Uploader::Uploader(DurableQueue& queue, ITransport& transport, std::string apiKey, UploadOptions options,
                   std::uint64_t seed)
    : queue_(&queue),
      transport_(&transport),
      apiKey_(std::move(apiKey)),
      options_(options),
      random_(seed != 0 ? seed : std::random_device{}()) {
    // A batch size of 0 would send empty batches and never shorten the queue.
    if (options_.batchSize == 0) {
        options_.batchSize = 1;
    }
}

Uploader::~Uploader() {
    *alive_ = false;
}

void Uploader::Tick(double nowSeconds, bool online) {
    now_ = nowSeconds;
    if (inFlight_ || !online || queue_->Empty() || nowSeconds < nextAttempt_) {
        return;
    }
    const bool full = queue_->Size() >= options_.batchSize;
    if (!full && nowSeconds - lastSend_ < options_.intervalSeconds) {
        return;
    }
    const std::size_t count = std::min(queue_->Size(), options_.batchSize);
    // Drops already taken from the queue stay in droppedUnreported_ until a request gets through,
    // so a failed send reports them again.
    const std::uint64_t dropped = droppedUnreported_ + queue_->TakeDropped();
    droppedUnreported_ = dropped;
    body_.assign(R"({"api_key":")");
    body_ += apiKey_;  // keys are letters, digits and hyphens (checked at init)
    body_ += R"(","events":[)";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            body_ += ',';
        }
        body_ += queue_->At(i);
    }
    body_ += R"(],"dropped_events":)";
    body_ += std::to_string(dropped);
    body_ += '}';
    inFlight_ = true;
    lastSend_ = nowSeconds;
    const std::uint64_t firstRemoved = queue_->RemovedCount();
    transport_->Send(
        body_, [this, alive = std::weak_ptr<bool>(alive_), count, dropped, firstRemoved](SendResult result) {
            if (auto a = alive.lock(); a && *a) {
                // Records dropped or purged while the batch was out are gone already.
                const std::uint64_t gone = queue_->RemovedCount() - firstRemoved;
                OnResult(result, gone >= count ? 0 : count - static_cast<std::size_t>(gone), dropped, now_);
            }
        });
}

void Uploader::OnResult(SendResult result, std::size_t count, std::uint64_t dropped, double now) {
    inFlight_ = false;
    if (result == SendResult::Failed) {
        ++failures_;
        // The delay doubles per failure: with a base of 2 seconds the third failure gives 8, and
        // the jitter makes that 4 to 8. The cap of 30 bounds the power.
        const double exponent = std::min(failures_ - 1, 30);
        const double delay =
            std::min(options_.backoffMaxSeconds, options_.backoffBaseSeconds * std::pow(2.0, exponent));
        std::uniform_real_distribution<double> jitter(0.5, 1.0);
        nextAttempt_ = now + delay * jitter(random_);
        return;
    }
    failures_ = 0;
    nextAttempt_ = now;
    droppedUnreported_ -= std::min(droppedUnreported_, dropped);
    // A refused batch is not sent again: its records leave the queue and count as dropped in the
    // next report.
    if (result == SendResult::Refused) {
        droppedUnreported_ += count;
    } else {
        delivered_ += count;
    }
    queue_->Acknowledge(count);
    // More is waiting: the next batch need not wait for the interval.
    if (!queue_->Empty()) {
        // Backdating the last send makes the interval count as already over.
        lastSend_ = now - options_.intervalSeconds;
    }
}

}  // namespace sdk::collector
