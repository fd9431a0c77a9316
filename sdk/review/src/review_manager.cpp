/*
 * Simulates the review request and launch as operations that finish some frames later. Both calls
 * return the operation at once, and FinishAfter counts down through posted scheduler steps before
 * filling it in. The settings are read when a call is made, so changing them leaves running
 * operations alone.
 */
#include <sdk/review/review_manager.h>

namespace sdk::review {

ReviewManager::ReviewManager(engine::MainThreadScheduler& scheduler, ReviewSettings settings)
    : scheduler_(scheduler), settings_(settings) {}

ReviewManager::~ReviewManager() {
    *alive_ = false;
}

std::shared_ptr<const ReviewOperation> ReviewManager::RequestReviewFlow() {
    ++requests_;
    auto operation = std::make_shared<ReviewOperation>();
    // With requestNeverFinishes nothing is posted, and IsDone stays false.
    if (!settings_.requestNeverFinishes) {
        std::shared_ptr<ReviewInfo> info;
        if (settings_.requestErrorCode == kErrorNone) {
            info = std::make_shared<ReviewInfo>();
            info->id = nextInfo_++;
        }
        FinishAfter(settings_.requestFrames, operation, settings_.requestErrorCode, std::move(info), false);
    }
    return operation;
}

std::shared_ptr<const ReviewOperation> ReviewManager::LaunchReviewFlow(
    const std::shared_ptr<ReviewInfo>& info) {
    auto operation = std::make_shared<ReviewOperation>();
    if (info == nullptr || info->spent) {
        FinishAfter(1, operation, kErrorInvalidInfo, nullptr, false);
        return operation;
    }
    // Spent before the outcome is known, so a launch that fails or never finishes uses the info up
    // too.
    info->spent = true;
    if (!settings_.launchNeverFinishes) {
        FinishAfter(settings_.launchFrames, operation, settings_.launchErrorCode, nullptr,
                    settings_.launchErrorCode == kErrorNone);
    }
    return operation;
}

// Each posted step posts the next with one frame less: 3 runs as 3, 2, 1 and finishes on the third
// step. Zero or one finishes on the first.
void ReviewManager::FinishAfter(int frames, std::shared_ptr<ReviewOperation> operation, int errorCode,
                                std::shared_ptr<ReviewInfo> info, bool countsSheet) {
    std::weak_ptr<bool> alive = alive_;
    scheduler_.Post([this, alive, frames, operation = std::move(operation), errorCode, info = std::move(info),
                     countsSheet]() mutable {
        // The queued step holds only a weak reference, which expires with the manager. This check
        // must come before any member is used.
        if (alive.expired()) {
            return;
        }
        if (frames > 1) {
            FinishAfter(frames - 1, std::move(operation), errorCode, std::move(info), countsSheet);
            return;
        }
        operation->done_ = true;
        operation->errorCode_ = errorCode;
        operation->info_ = std::move(info);
        sheetsShown_ += countsSheet ? 1 : 0;
    });
}

}  // namespace sdk::review
