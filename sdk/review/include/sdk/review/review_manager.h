#pragma once
// The platform's in-app review, as a stand-in: RequestReviewFlow asks for review info, LaunchReviewFlow shows
// the review sheet with it. Each is an operation the caller polls once a frame (IsDone), and each may end
// with an error code; a launch never says whether the player rated, only whether the sheet ran.
//
// Its behaviour is a setting: the frames an operation takes, an error code for the request or the launch
// (0: none), an operation that never finishes, and info that is spent by one launch (a second launch with
// the same info fails with kErrorInvalidInfo), as the platforms behave.
//
// Threads: main thread; operations finish during the scheduler's frames. Ownership: keeps a reference to the
// scheduler, which must outlive it; operations are shared with whoever holds them.

#include <engine/tasks/scheduler.h>

#include <memory>
#include <string>

namespace sdk::review {

inline constexpr int kErrorNone = 0;
inline constexpr int kErrorInvalidInfo = -100;

struct ReviewSettings {
    int requestFrames = 2;  // frames until a request is done
    int launchFrames = 5;   // frames the sheet stays up
    int requestErrorCode = kErrorNone;
    int launchErrorCode = kErrorNone;
    bool requestNeverFinishes = false;
    bool launchNeverFinishes = false;
};

// The review info a successful request hands over; one launch spends it.
struct ReviewInfo {
    int id = 0;
    bool spent = false;
};

class ReviewOperation {
  public:
    bool IsDone() const { return done_; }
    int ErrorCode() const { return errorCode_; }
    // Set once a request finished without error.
    std::shared_ptr<ReviewInfo> Info() const { return info_; }

  private:
    friend class ReviewManager;
    bool done_ = false;
    int errorCode_ = kErrorNone;
    std::shared_ptr<ReviewInfo> info_;
};

class ReviewManager {
  public:
    ReviewManager(engine::MainThreadScheduler& scheduler, ReviewSettings settings = {});
    ~ReviewManager();
    ReviewManager(const ReviewManager&) = delete;
    ReviewManager& operator=(const ReviewManager&) = delete;

    std::shared_ptr<const ReviewOperation> RequestReviewFlow();
    std::shared_ptr<const ReviewOperation> LaunchReviewFlow(const std::shared_ptr<ReviewInfo>& info);

    const ReviewSettings& Settings() const { return settings_; }
    void SetSettings(const ReviewSettings& settings) { settings_ = settings; }
    // How often the review sheet was shown (launches that ran without error).
    int SheetsShown() const { return sheetsShown_; }
    int Requests() const { return requests_; }

  private:
    void FinishAfter(int frames, std::shared_ptr<ReviewOperation> operation, int errorCode,
                     std::shared_ptr<ReviewInfo> info, bool countsSheet);

    engine::MainThreadScheduler& scheduler_;
    ReviewSettings settings_;
    int sheetsShown_ = 0;
    int requests_ = 0;
    int nextInfo_ = 1;
    // Posted steps that outlive the manager do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sdk::review
