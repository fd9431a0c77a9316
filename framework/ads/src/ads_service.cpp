/*
 * Decides whether an ad may be shown, runs the show through the installed adapter and turns the
 * adapter's events into one bool per show. The model owns the adapter, analytics and config.
 * Availability checks ask it afresh on each call, while the display service binds to the adapter
 * once, on first use. A running show sits in inter_ or rewarded_ until it ends, which keeps two
 * shows of one kind from overlapping. Show times recorded along the way feed the waits that are
 * checked before a later ad.
 */
#include <fw/ads/ads_service.h>

#include <engine/log.h>

#include <limits>
#include <utility>

namespace fw::ads {

// ---------------------------------------------------------------------------------------------- model

InternalAdsServiceModel::InternalAdsServiceModel()
    : adapter_(std::make_shared<DefaultAdsAdapter>()), analytics_(std::make_shared<DefaultAdsAnalytics>()) {}

const AdsConfig& InternalAdsServiceModel::Config() {
    // A missing config is replaced by a default one that is kept, so later calls return the same
    // object and the reference handed out has something behind it.
    if (!config_) {
        engine::log::Error("Stored config is null. Create instance of new AdsConfig");
        config_ = std::make_shared<AdsConfig>();
    }
    return *config_;
}

IAdsAnalytics& InternalAdsServiceModel::Analytics() {
    return *analytics_;
}

// The old adapter moves to replaced_ instead of being released, because AdsDisplayService may
// still hold the raw pointer it took in Bind. A null argument installs the default adapter.
void InternalAdsServiceModel::InstallAdsAdapter(std::shared_ptr<IAdsAdapter> adapter) {
    replaced_.push_back(std::move(adapter_));
    adapter_ = adapter ? std::move(adapter) : std::make_shared<DefaultAdsAdapter>();
}

void InternalAdsServiceModel::InstallAdsAnalytics(std::shared_ptr<IAdsAnalytics> analytics) {
    replaced_.push_back(std::move(analytics_));
    analytics_ = analytics ? std::move(analytics) : std::make_shared<DefaultAdsAnalytics>();
}

// ------------------------------------------------------------------------------------------- trackers

AdsTimeTracker::AdsTimeTracker(std::function<double()> now) : now_(std::move(now)), startApp_(now_()) {}

// An absent point gives infinity, so a test such as Since(point) >= 30 passes before the event has
// happened at all. With a point at 100 and the clock at 125 the result is 25 and the same test
// fails.
double AdsTimeTracker::Since(const std::optional<double>& point) const {
    return point ? now_() - *point : std::numeric_limits<double>::infinity();
}

// A key that was not stored yet counts as 0, so its first increment writes 1.
void AdsPerformTracker::Increment(std::string_view key) {
    prefs_->SetInt(key, prefs_->GetInt(key, 0) + 1);
    prefs_->Save();
}

// --------------------------------------------------------------------------------------- availability

bool AdsAvailableService::IsInterstitialAvailable(std::string_view placement) {
    // Being offline answers first, before Config() is reached and could create its fallback.
    if (!connectivity_->HasConnection()) {
        return false;
    }
    const AdsConfig& config = model_->Config();
    // The waits are inclusive and must all have passed: with interTimeoutAfterInter at 30, 29.9
    // seconds since the last interstitial refuses and 30 allows. The adapter is asked only for a
    // listed placement with interstitials enabled.
    return config.InterPlacements.HasPlacement(placement) && config.isInterEnabled &&
           model_->Adapter().IsInterstitialReady() &&
           time_->SecondsFromInterstitialShow() >= config.interTimeoutAfterInter &&
           time_->SecondsFromRewardedShow() >= config.interTimeoutAfterReward &&
           time_->SecondsFromAppStart() >= config.interTimeoutAfterOpenApp;
}

bool AdsAvailableService::IsRewardedAvailable(std::string_view placement) {
    if (!connectivity_->HasConnection()) {
        return false;
    }
    const AdsConfig& config = model_->Config();
    return config.RewardedPlacements.HasPlacement(placement) && config.isRewardedEnable &&
           model_->Adapter().IsRewardedReady() && time_->SecondsFromRewardedShow() >= 0.0;
}

bool AdsAvailableService::IsBannerAvailable(std::string_view placement) {
    if (!connectivity_->HasConnection()) {
        return false;
    }
    const AdsConfig& config = model_->Config();
    return config.BannerPlacements.HasPlacement(placement) && config.isBannerEnabled &&
           model_->Adapter().IsBannerReady();
}

// -------------------------------------------------------------------------------------------- display

struct AdsDisplayService::InterShow {
    std::string placement;
    // Completed by the close handler, the fail handler or the service's destructor; callers that
    // join a running show wait on it too.
    engine::TaskCompletionSource<bool> done;
    engine::ScopedConnection open;
    engine::ScopedConnection close;
    engine::ScopedConnection fail;
};

// State of one rewarded ad, shared by its three handlers and the wait that follows a close. The
// connections are declared last and so are destroyed before the fields their handlers use.
struct AdsDisplayService::RewardedShow {
    std::string placement;
    engine::TaskCompletionSource<bool> done;
    bool isRewarded = false;
    engine::ScopedConnection fail;
    engine::ScopedConnection close;
    engine::ScopedConnection success;
};

AdsDisplayService::AdsDisplayService(InternalAdsServiceModel& model, AdsTimeTracker& time,
                                     AdsPerformTracker& counters, AdsPermissionTracker& permissions,
                                     IConnectivity& connectivity, engine::MainThreadScheduler& scheduler)
    : model_(model),
      time_(time),
      counters_(counters),
      permissions_(permissions),
      connectivity_(connectivity),
      scheduler_(scheduler) {}

AdsDisplayService::~AdsDisplayService() {
    // A show still pending ends with false rather than never.
    if (inter_) {
        inter_->done.SetResult(false);
    }
    if (rewarded_) {
        rewarded_->done.SetResult(false);
    }
    // These coroutines use the service's members after their delay, so they are dropped while
    // those members still exist.
    closing_.clear();
}

// The first call fixes the adapter and builds the analytics wrapper; later calls change nothing.
// An adapter must therefore be installed in the model before the first bound call if this service
// is to use it.
void AdsDisplayService::Bind() {
    if (adapter_ == nullptr) {
        adapter_ = &model_.Adapter();
        analytics_.emplace(model_.Analytics(), model_, counters_);
    }
}

// Does not bind, so merely asking leaves the choice of adapter open.
bool AdsDisplayService::IsInitialized() const {
    return adapter_ != nullptr ? adapter_->IsAdapterInitialized() : model_.Adapter().IsAdapterInitialized();
}

void AdsDisplayService::Initialize() {
    Bind();
    // The connection test covers an adapter that was set up but does not report itself initialised
    // yet; without it a second call would initialise it again.
    if (IsInitialized() || connectivityConnection_.Connected()) {
        return;
    }
    adapter_->Initialize();
    connectivityConnection_ = connectivity_.OnConnectivityChangedEvent().Connect(
        [this](bool connected) { OnConnectivity(connected); });
}

void AdsDisplayService::OnConnectivity(bool connected) {
    // Before RunSDK has set IsServiceRunnable a regained connection starts nothing. Afterwards
    // each one runs the adapter again, so RunAdapter has to tolerate repeats.
    if (connected && permissions_.IsServiceRunnable) {
        adapter_->RunAdapter();
        adapter_->LoadInterstitial();
        adapter_->LoadRewarded();
    }
}

void AdsDisplayService::ShareData(bool status) {
    Bind();
    permissions_.IsConsentReceive = status;
    adapter_->ShareData(status);
}

void AdsDisplayService::RunSDK() {
    Bind();
    permissions_.IsServiceRunnable = true;
    adapter_->RunAdapter();
}

void AdsDisplayService::LoadInterstitial() {
    Bind();
    if (!adapter_->IsInterstitialReady()) {
        adapter_->LoadInterstitial();
    }
}

void AdsDisplayService::LoadRewarded() {
    Bind();
    if (!adapter_->IsRewardedReady()) {
        adapter_->LoadRewarded();
    }
}

void AdsDisplayService::LoadBanner() {
    Bind();
    if (!adapter_->IsBannerReady()) {
        adapter_->LoadBanner();
    }
}

// The placement is taken by value because the coroutine may outlive the caller's string. The
// result is true once the ad closes, false if it fails or was not ready.
engine::Task<bool> AdsDisplayService::ShowInterstitialAsync(std::string placement) {
    Bind();
    if (inter_) {
        // One ad on show: this call waits for its outcome instead of counting it again.
        engine::Task<bool> joined = inter_->done.GetTask();
        co_return co_await joined;
    }
    if (!adapter_->IsInterstitialReady()) {
        adapter_->LoadInterstitial();
        co_return false;
    }
    auto show = std::make_shared<InterShow>();
    show->placement = std::move(placement);
    InterShow* raw = show.get();
    // The handlers capture a raw pointer or none: a shared one would make the show own a handler
    // that owns the show.
    show->open = adapter_->InterstitialAdOpenEvent().Connect([this, raw] {
        counters_.IncrementInterstitial();
        analytics_->TrackInterstitialStart(raw->placement);
    });
    show->close = adapter_->InterstitialAdCloseEvent().Connect([this] {
        // Emptying inter_ first lets a new show begin, while ended keeps this one alive to the end
        // of the handler. The result is set last, so the waiter finds analytics and times already
        // updated.
        std::shared_ptr<InterShow> ended = std::move(inter_);
        adapter_->LoadInterstitial();
        analytics_->TrackInterstitialShow(ended->placement);
        time_.TrackInterstitialShow();
        ended->done.SetResult(true);
    });
    show->fail = adapter_->InterstitialAdFailEvent().Connect([this](const std::string& error) {
        std::shared_ptr<InterShow> ended = std::move(inter_);
        analytics_->TrackInterstitialFail(ended->placement, error);
        time_.TrackInterstitialFail();
        ended->done.SetResult(false);
    });
    // Stored before the adapter is called, since an event raised inside ShowInterstitial makes the
    // handlers take the show from inter_.
    inter_ = show;
    engine::Task<bool> outcome = show->done.GetTask();
    adapter_->ShowInterstitial();
    co_return co_await outcome;
}

engine::Task<bool> AdsDisplayService::ShowRewardedAsync(std::string placement) {
    Bind();
    // Unlike an interstitial, a second call does not join the running show but gets false. The
    // grace period after a close still counts as running.
    if (rewarded_ || !adapter_->IsRewardedReady()) {
        if (!rewarded_) {
            adapter_->LoadRewarded();
        }
        co_return false;
    }
    auto show = std::make_shared<RewardedShow>();
    show->placement = std::move(placement);
    RewardedShow* raw = show.get();
    show->fail = adapter_->RewardedFailEvent().Connect([this, raw](const std::string& error) {
        // EndRewarded clears rewarded_, so this copy keeps the show alive for the lines that still
        // use raw.
        std::shared_ptr<RewardedShow> keep = rewarded_;
        EndRewarded(*raw);
        analytics_->TrackRewardedFail(raw->placement, error);
        time_.TrackRewardFail();
        raw->done.SetResult(false);
    });
    show->close = adapter_->RewardedCloseEvent().Connect([this, raw] {
        // A reward may still arrive shortly after the close: decide after the grace period.
        closing_.push_back(FinishRewardedAfterClose(rewarded_));
        // A repeated close would otherwise start a second grace wait for the same ad. The success
        // and fail connections stay open during the wait.
        raw->close.Disconnect();
    });
    show->success = adapter_->RewardedSuccessEvent().Connect([this, raw] {
        if (raw->isRewarded) {
            return;  // one reward per ad
        }
        raw->isRewarded = true;
        time_.TrackRewardShow();
        counters_.IncrementRewarded();
        analytics_->TrackRewardedShow(raw->placement);
    });
    rewarded_ = show;
    engine::Task<bool> outcome = show->done.GetTask();
    // Start is reported before the adapter is asked, so a show that fails at once still reads start, fail.
    analytics_->TrackRewardedStart(show->placement);
    adapter_->ShowRewarded();
    co_return co_await outcome;
}

// Holding the show by shared pointer keeps it alive across the delay. A reward that came before
// the delay ends gives true; none gives a tracked cancel and false. If a failure arrived
// meanwhile, done is already completed and is not set again.
engine::Task<void> AdsDisplayService::FinishRewardedAfterClose(std::shared_ptr<RewardedShow> show) {
    co_await scheduler_.Delay(kRewardGraceSeconds);
    adapter_->LoadRewarded();
    EndRewarded(*show);
    if (!show->done.IsCompleted()) {
        if (!show->isRewarded) {
            analytics_->TrackRewardedCancel(show->placement);
        }
        show->done.SetResult(show->isRewarded);
    }
}

void AdsDisplayService::EndRewarded(RewardedShow& show) {
    show.fail.Disconnect();
    show.close.Disconnect();
    show.success.Disconnect();
    // Only the show that still holds the slot clears it. Say show A fails during its grace period
    // and show B starts: when A's wait ends and calls this again, B must stay in place.
    if (rewarded_.get() == &show) {
        rewarded_.reset();
    }
}

void AdsDisplayService::ShowBanner() {
    Bind();
    adapter_->ShowBanner();
    time_.TrackBannerShow();
    counters_.IncrementBanner();
}

void AdsDisplayService::HideBanner() {
    Bind();
    adapter_->HideBanner();
}

}  // namespace fw::ads
