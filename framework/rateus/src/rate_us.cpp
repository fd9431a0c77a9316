/*
 * Carries a star rating from the offer to the saved record, and a platform review from request to
 * launch. RateUsService::ShowRateWindow checks RateUsModel and then asks through IRateUs; with
 * AndroidRateUs, a good rating travels back as signals from the view through the controller and
 * AndroidRateUs to RateUsService, which marks the record. The native service runs two platform
 * operations in order, request then launch, and polls them frame by frame. A coroutine here may
 * resume after its owner is gone, so it holds a shared alive flag, cleared by the owner's
 * destructor, and tests it before touching the owner again.
 */
#include <fw/rateus/rate_us.h>

#include <fw/levels/level_progress.h>
#include <fw/profile/user_records.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>

namespace fw::rateus {

void RateUsConfig::Validate(engine::json::AssetIssues& issues) const {
    if (Value < 0) {
        issues.Add("Value", "must be 0 or more");
    }
    // rfind from position 0 can match only at the start, so this is a prefix test. An empty
    // address passes.
    if (!RateUrl.empty() && RateUrl.rfind("https://", 0) != 0) {
        issues.Add("RateUrl", "\"" + RateUrl + "\" is not an https address");
    }
}

void ReviewStandInSettings::Validate(engine::json::AssetIssues& issues) const {
    if (review.requestFrames < 1) {
        issues.Add("requestFrames", "must be 1 or more");
    }
    if (review.launchFrames < 1) {
        issues.Add("launchFrames", "must be 1 or more");
    }
}

// ---- popup

int ExampleRateConditionalProvider::GetConditionalValue() const {
    return data_->GetData<profile::UserData>().Level;
}

// Keeps the address of the container's own record, so MarkRated changes it in place and the next
// CanShowRateWindow sees the change.
RateUsModel::RateUsModel(data::DataContainer& data, const RateUsConfig& config,
                         IRateConditionalProvider& provider)
    : data_(&data.GetData<RateUsData>()), config_(&config), provider_(&provider) {}

bool RateUsModel::CanShowRateWindow() const {
    // With Value 3, progress 2 is refused and 3 is accepted. Once rated, the provider is not asked
    // at all.
    return !data_->WasRated() && provider_->GetConditionalValue() >= config_->Value;
}

void RateUsPopupView::Bind() {
    // Dropping the old connections first lets Bind run again without a click being handled twice.
    connections_.clear();
    for (std::size_t i = 0; i < starsButton.size(); ++i) {
        if (engine::ui::Button* star = starsButton[i].Get()) {
            const int index = static_cast<int>(i);
            connections_.push_back(star->OnClick().Connect([this, index] { ChangeStar(index); }));
        }
    }
    for (auto& image : starsImage) {
        if (engine::ui::Image* star = image.Get()) {
            star->SetSprite(unfullStarSprite);
            star->SetColor(unfullStarColor);
        }
    }
    if (engine::ui::Button* rate = rateButton.Get()) {
        // The rate is read at the click, not at binding. With no star chosen it sends 0, which the
        // controller handles like any low rating.
        connections_.push_back(rate->OnClick().Connect([this] { onRateButtonClick_.Raise(currentRate_); }));
    }
    if (engine::ui::Button* later = laterButton.Get()) {
        connections_.push_back(later->OnClick().Connect([this] { onLaterButtonClick_.Raise(); }));
    }
}

void RateUsPopupView::ChangeStar(int index) {
    // Index 2 gives rate 3 with images 0 to 2 full; index -1 gives rate 0 and no full image.
    currentRate_ = index + 1;
    for (std::size_t i = 0; i < starsImage.size(); ++i) {
        if (engine::ui::Image* star = starsImage[i].Get()) {
            // The cast keeps the comparison signed. Compared as unsigned, -1 would become a huge
            // number and fill every star.
            const bool full = static_cast<int>(i) <= index;
            star->SetSprite(full ? fullStarSprite : unfullStarSprite);
            star->SetColor(full ? fullStarColor : unfullStarColor);
        }
    }
}

void RateUsPopupView::Show() {
    // Each offer starts with no star chosen: a rate left from an earlier, dismissed offer is not this one.
    ChangeStar(-1);
    gameObject().SetActive(true);
    transform().SetAsLastSibling();
}

void RateUsPopupView::Hide() {
    gameObject().SetActive(false);
}

RateUsPopupController::RateUsPopupController(RateUsPopupModel& model, RateUsPopupView& view,
                                             engine::Application& app)
    : model_(&model), view_(&view), app_(&app) {}

void RateUsPopupController::Initialize() {
    // The connections are added without clearing earlier ones, so a second call needs a Dispose
    // before it.
    if (RateUsPopupView* view = view_.Get()) {
        connections_.push_back(view->OnRateButtonClick().Connect([this](int rate) { OnRate(rate); }));
        connections_.push_back(view->OnLaterButtonClick().Connect([this] { OnLater(); }));
    }
}

void RateUsPopupController::ShowWindow() {
    if (RateUsPopupView* view = view_.Get()) {
        view->Show();
    }
}

void RateUsPopupController::OnRate(int rate) {
    engine::log::Info("Rate-us: " + std::to_string(rate) + " stars");
    // Four stars pass and three do not. The signal that marks the record is raised before the
    // store page opens.
    if (rate >= MinRateValue) {
        onRateApp_.Raise();
        app_->OpenURL(model_->RateUrl());
    }
    Close();
}

void RateUsPopupController::OnLater() {
    engine::log::Info("Rate-us: later");
    Close();
}

void RateUsPopupController::Close() {
    if (RateUsPopupView* view = view_.Get()) {
        view->Hide();
    }
}

AndroidRateUs::AndroidRateUs(RateUsPopupController& popup)
    : popup_(&popup), forward_(popup.OnRateApp().Connect([this] { onRateApp_.Raise(); })) {}

void IosRateUs::MarkRated() {
    // Nobody keeps the task, so the coroutine takes its own share of the alive flag.
    engine::Forget(Ask(this, alive_));
}

engine::Task<void> IosRateUs::Ask(IosRateUs* self, std::shared_ptr<bool> alive) {
    engine::Task<bool> sheet = self->review_->ForceRequestShow();
    const bool ran = co_await sheet;
    // The flag is tested before self is used. If the sheet did not run, nothing is raised and the
    // player stays unrated.
    if (*alive && ran) {
        self->onRateApp_.Raise();
    }
}

RateUsService::RateUsService(RateUsModel& model, IRateUs& rateUs)
    : model_(&model), rateUs_(&rateUs), rated_(rateUs.OnRateApp().Connect([this] { MarkRated(); })) {}

bool RateUsService::ShowRateWindow() {
    if (!model_->CanShowRateWindow()) {
        return false;
    }
    // On IRateUs this call only starts the asking; the record changes later, when OnRateApp is
    // raised. True therefore means asked, not rated.
    rateUs_->MarkRated();
    return true;
}

// ---- native review

bool RateUsAllowedAt(int level, int firstShow, int frequency) {
    // Widened before subtracting, so extreme configured values cannot overflow int.
    const long long sinceFirst = static_cast<long long>(level) - firstShow;
    // With first show 5 and frequency 3, levels 5, 8 and 11 are allowed. Level 4 gives -1 and
    // stops here, and level 6 gives 1, which 3 does not divide.
    if (sinceFirst < 1) {
        return level == firstShow;
    }
    // Must come before the remainder below, which would otherwise divide by zero.
    if (frequency <= 0) {
        return false;  // only the first show
    }
    return sinceFirst % frequency == 0;
}

namespace native {

bool RateUsService::RateUsAllowed() const {
    return RateUsAllowedAt(counter_->GetCurrentLevel(), remote_->rateUsFirstShow, remote_->rateUsFrequency);
}

}  // namespace native

namespace native {

AndroidNativeRateUsService::AndroidNativeRateUsService(const remote::RateUsRemoteConfig& remote,
                                                       levels::GameLevelCounterProvider& counter,
                                                       engine::MainThreadScheduler& scheduler,
                                                       const ReviewStandInSettings& settings)
    : RateUsService(remote, counter), scheduler_(&scheduler), settings_(&settings) {}

AndroidNativeRateUsService::~AndroidNativeRateUsService() {
    *alive_ = false;
}

void AndroidNativeRateUsService::Initialize() {
    // A repeated call replaces the manager. LaunchReview calls this itself when no manager exists
    // yet.
    reviewManager_ = std::make_unique<sdk::review::ReviewManager>(*scheduler_, settings_->review);
}

engine::Task<bool> AndroidNativeRateUsService::TryShowNativeDialog() {
    if (!RateUsAllowed()) {
        return engine::FromResult(false);
    }
    return LaunchReview(this, alive_);
}

engine::Task<bool> AndroidNativeRateUsService::ForceRequestShow() {
    return LaunchReview(this, alive_);
}

namespace {

// Waits a frame at a time until the platform's operation is done; false when it is not done in time or
// the service went meanwhile.
engine::Task<bool> WaitDone(engine::MainThreadScheduler* scheduler,
                            std::shared_ptr<const sdk::review::ReviewOperation> operation,
                            std::shared_ptr<bool> alive, double timeoutSeconds) {
    // The limit counts from here for one operation, so a request and a launch together may take
    // about twice kReviewTimeoutSeconds.
    const double start = scheduler->Now();
    while (!operation->IsDone()) {
        // IsDone is tested first, so an operation that finishes just as the time runs out still
        // counts as done.
        if (scheduler->Now() - start >= timeoutSeconds) {
            co_return false;
        }
        co_await scheduler->NextFrame();
        if (!*alive) {
            co_return false;
        }
    }
    co_return true;
}

}  // namespace

engine::Task<bool> AndroidNativeRateUsService::Request(AndroidNativeRateUsService* self,
                                                       std::shared_ptr<bool> alive) {
    std::shared_ptr<const sdk::review::ReviewOperation> operation = self->reviewManager_->RequestReviewFlow();
    engine::Task<bool> wait = WaitDone(self->scheduler_, operation, alive, kReviewTimeoutSeconds);
    const bool done = co_await wait;
    if (!*alive || !done) {
        co_return false;
    }
    if (operation->ErrorCode() != sdk::review::kErrorNone) {
        self->Log("Rate-Us requestFlowOperation error " + std::to_string(operation->ErrorCode()));
        co_return false;
    }
    // Kept on the service because LaunchReview passes it to the launch step.
    self->reviewInfo_ = operation->Info();
    co_return true;
}

engine::Task<bool> AndroidNativeRateUsService::LaunchReview(AndroidNativeRateUsService* self,
                                                            std::shared_ptr<bool> alive) {
    if (self->reviewManager_ == nullptr) {
        self->Initialize();
    }
    engine::Task<bool> request = Request(self, alive);
    const bool requested = co_await request;
    if (!*alive || !requested) {
        co_return false;
    }
    std::shared_ptr<const sdk::review::ReviewOperation> operation =
        self->reviewManager_->LaunchReviewFlow(self->reviewInfo_);
    engine::Task<bool> wait = WaitDone(self->scheduler_, operation, alive, kReviewTimeoutSeconds);
    const bool done = co_await wait;
    // Only the flag is tested here, so a launch that timed out still reaches the reset below.
    if (!*alive) {
        co_return false;
    }
    // Dropped after success, error or timeout alike, since every attempt requests a new one.
    self->reviewInfo_.reset();
    co_return done && operation->ErrorCode() == sdk::review::kErrorNone;
}

}  // namespace native

void NativeRateUsInstaller::InstallBindings(engine::di::Container& container) {
    container.Bind<levels::GameLevelCounterProvider>().AsSingle();
}

}  // namespace fw::rateus
