#pragma once
// Asking the player for a store rating, two ways side by side.
//
// The five-star popup: RateUsService::ShowRateWindow opens it (through IRateUs) while the player has not
// rated and the progress value (IRateConditionalProvider) has reached RateUsConfig::Value. Four or five
// stars mark the player rated ("RateUsData.sav", "wasRated", saved with the registry) and open the store
// page; fewer stars or "later" only close it, so it can be offered again.
//
// The platform's in-app review (IRateUsService): allowed at level F ("rateus_firstshow") and every N levels
// after it ("rateus_frequency"), the two values of the remote configuration's "Common/RateUsSO"; the level
// is the level system's own (levels completed), which GameLevelCounterProvider reads. N = 0 (or below)
// means only the first show.
//
// Where the behaviour asked for was wrong:
// - IosRateUs asks through the platform's review sheet and counts the player rated only once the sheet
//   ran; it never marks the player rated without asking.
// - The base native service shows nothing, so it answers false (nothing shown), not true.
// - The native review waits for the platform at most kReviewTimeoutSeconds per step; a platform that
//   never finishes an operation ends the attempt with false instead of keeping it pending.
//
// Ownership: the record, the native service and the counter are project-wide; the popup view is a scene
// component owned by its object; RateUsModel, the popup's controller, IRateUs and the popup service live in
// that scene's container. Main thread only.

#include <fw/data/data_container.h>
#include <fw/data/saveable_base.h>
#include <fw/levels/level_services.h>
#include <fw/remote/remote_config.h>

#include <sdk/review/review_manager.h>

#include <engine/core/application.h>
#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/di/roles.h>
#include <engine/json/asset_reader.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>
#include <engine/ui/graphic.h>
#include <engine/ui/selectable.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
class Transform;
}  // namespace engine

namespace fw::rateus {

inline constexpr const char* kRateUsConfigAsset = "framework/RateUsConfig";
inline constexpr const char* kReviewStandInAsset = "framework/ReviewStandIn";

// ---- records and configuration

struct RateUsConfig {
    static constexpr std::string_view kTypeName = "RoradizCommon.RateUs.RateUsConfig";
    int Value = 3;        // the progress value the popup waits for
    std::string RateUrl;  // the store page a good rating opens

    template <class V>
    void Fields(V& v) {
        v("Value", Value);
        v("RateUrl", RateUrl);
    }
    void Validate(engine::json::AssetIssues& issues) const;
};

class RateUsData final : public data::Saveable<RateUsData> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.RateUs.RateUsData";
    bool wasRated = false;

    void InitDefaultData() override { wasRated = false; }
    template <class V>
    void Fields(V& v) {
        v("wasRated", wasRated);
    }
    bool WasRated() const { return wasRated; }
    void MarkRated() { wasRated = true; }
};

// How the review stand-in answers ("framework/ReviewStandIn").
struct ReviewStandInSettings {
    static constexpr std::string_view kTypeName = "RoradizCommon.RateUs.ReviewStandInSettings";
    sdk::review::ReviewSettings review;

    template <class V>
    void Fields(V& v) {
        v("requestFrames", review.requestFrames);
        v("launchFrames", review.launchFrames);
        v("requestErrorCode", review.requestErrorCode);
        v("launchErrorCode", review.launchErrorCode);
        v("requestNeverFinishes", review.requestNeverFinishes);
        v("launchNeverFinishes", review.launchNeverFinishes);
    }
    void Validate(engine::json::AssetIssues& issues) const;
};

// ---- the popup

class IRateConditionalProvider {
  public:
    virtual ~IRateConditionalProvider() = default;
    virtual int GetConditionalValue() const = 0;
};

// The demo provider: the profile record's Level.
class ExampleRateConditionalProvider final : public IRateConditionalProvider {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&>;
    explicit ExampleRateConditionalProvider(data::DataContainer& data) : data_(&data) {}
    int GetConditionalValue() const override;

  private:
    data::DataContainer* data_;
};

// The levels the player has completed, as the level system keeps them.
class LevelRateConditionalProvider final : public IRateConditionalProvider {
  public:
    using Inject = engine::di::Ctor<levels::GameLevelCounterProvider&>;
    explicit LevelRateConditionalProvider(levels::GameLevelCounterProvider& counter) : counter_(&counter) {}
    int GetConditionalValue() const override { return counter_->GetCurrentLevel(); }

  private:
    levels::GameLevelCounterProvider* counter_;
};

class RateUsModel {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&, const RateUsConfig&, IRateConditionalProvider&>;
    RateUsModel(data::DataContainer& data, const RateUsConfig& config, IRateConditionalProvider& provider);

    bool CanShowRateWindow() const;
    void MarkRated() { data_->MarkRated(); }
    bool WasRated() const { return data_->WasRated(); }

  private:
    RateUsData* data_;
    const RateUsConfig* config_;
    IRateConditionalProvider* provider_;
};

class RateUsPopupModel {
  public:
    using Inject = engine::di::Ctor<const RateUsConfig&>;
    explicit RateUsPopupModel(const RateUsConfig& config) : config_(&config) {}
    const std::string& RateUrl() const { return config_->RateUrl; }

  private:
    const RateUsConfig* config_;
};

class RateUsPopupView final : public engine::Component {
  public:
    RateUsPopupView() { SetReceivesFrameCalls(false); }

    engine::WeakRef<engine::ui::Button> laterButton;
    engine::WeakRef<engine::ui::Button> rateButton;
    std::vector<engine::WeakRef<engine::ui::Button>> starsButton;
    std::vector<engine::WeakRef<engine::ui::Image>> starsImage;
    std::string fullStarSprite;
    std::string unfullStarSprite;
    // The stars' tint, so the shared sprites show the choice too.
    engine::Color fullStarColor = engine::Color::FromBytes(255, 196, 40);
    engine::Color unfullStarColor = engine::Color::FromBytes(205, 196, 182);

    engine::Sink<> OnLaterButtonClick() { return onLaterButtonClick_; }
    engine::Sink<int> OnRateButtonClick() { return onRateButtonClick_; }
    int CurrentRate() const { return currentRate_; }

    // Wires each star i to ChangeStar(i) and empties them, then the rate and later buttons.
    void Bind();
    // Stars 0..i full, the rest empty; the rate is i + 1 (-1: none chosen).
    void ChangeStar(int index);
    // Shows the popup with no star chosen.
    void Show();
    void Hide();

  private:
    engine::Signal<> onLaterButtonClick_;
    engine::Signal<int> onRateButtonClick_;
    int currentRate_ = 0;
    std::vector<engine::ScopedConnection> connections_;
};

// Builds the popup (hidden, bound) under `parent` in the 1080x1920 reference frame: a title, five stars,
// RATE and LATER.
RateUsPopupView& BuildRateUsPopup(engine::Scene& scene, engine::Transform* parent);

class RateUsPopupController final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    static constexpr int MinRateValue = 4;

    using Inject = engine::di::Ctor<RateUsPopupModel&, RateUsPopupView&, engine::Application&>;
    RateUsPopupController(RateUsPopupModel& model, RateUsPopupView& view, engine::Application& app);

    void Initialize() override;
    void Dispose() override { connections_.clear(); }
    void ShowWindow();
    engine::Sink<> OnRateApp() { return onRateApp_; }

  private:
    void OnRate(int rate);
    void OnLater();
    void Close();

    RateUsPopupModel* model_;
    engine::WeakRef<RateUsPopupView> view_;
    engine::Application* app_;
    engine::Signal<> onRateApp_;
    std::vector<engine::ScopedConnection> connections_;
};

// The platform's way of asking. MarkRated() starts the asking; OnRateApp says the player rated.
class IRateUs {
  public:
    virtual ~IRateUs() = default;
    virtual engine::Sink<> OnRateApp() = 0;
    virtual void MarkRated() = 0;
};

class IRateUsService;

// Asks with the five-star popup.
class AndroidRateUs final : public IRateUs {
  public:
    using Inject = engine::di::Ctor<RateUsPopupController&>;
    explicit AndroidRateUs(RateUsPopupController& popup);
    engine::Sink<> OnRateApp() override { return onRateApp_; }
    void MarkRated() override { popup_->ShowWindow(); }

  private:
    RateUsPopupController* popup_;
    engine::Signal<> onRateApp_;
    engine::ScopedConnection forward_;
};

// Asks with the platform's review sheet; rated once the sheet ran.
class IosRateUs final : public IRateUs {
  public:
    using Inject = engine::di::Ctor<IRateUsService&>;
    explicit IosRateUs(IRateUsService& review) : review_(&review) {}
    ~IosRateUs() override { *alive_ = false; }
    engine::Sink<> OnRateApp() override { return onRateApp_; }
    void MarkRated() override;

  private:
    static engine::Task<void> Ask(IosRateUs* self, std::shared_ptr<bool> alive);
    IRateUsService* review_;
    engine::Signal<> onRateApp_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The popup service.
class RateUsService {
  public:
    using Inject = engine::di::Ctor<RateUsModel&, IRateUs&>;
    RateUsService(RateUsModel& model, IRateUs& rateUs);

    // Asks only while the player has not rated and the progress value has reached the threshold; true
    // when it asked.
    bool ShowRateWindow();
    void MarkRated() { model_->MarkRated(); }

  private:
    RateUsModel* model_;
    IRateUs* rateUs_;
    engine::ScopedConnection rated_;
};

// ---- the platform's in-app review

class IRateUsService {
  public:
    virtual ~IRateUsService() = default;
    // Launches the review when the schedule allows it; false at once otherwise.
    virtual engine::Task<bool> TryShowNativeDialog() = 0;
    // Launches the review whatever the schedule says.
    virtual engine::Task<bool> ForceRequestShow() = 0;
    virtual bool RateUsAllowed() const = 0;
};

// Whether the review may show at `level`, first show at `firstShow`, then every `frequency` levels.
bool RateUsAllowedAt(int level, int firstShow, int frequency);

namespace native {

// The base: the schedule, and no review of its own (answers false: nothing was shown).
class RateUsService : public IRateUsService, public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<const remote::RateUsRemoteConfig&, levels::GameLevelCounterProvider&>;
    RateUsService(const remote::RateUsRemoteConfig& remote, levels::GameLevelCounterProvider& counter)
        : remote_(&remote), counter_(&counter) {}

    void Initialize() override {}
    engine::Task<bool> TryShowNativeDialog() override { return engine::FromResult(false); }
    engine::Task<bool> ForceRequestShow() override { return engine::FromResult(false); }
    bool RateUsAllowed() const override;

  protected:
    // Where the review's error texts go; writes nothing.
    virtual void Log(const std::string& /*message*/) {}

  private:
    const remote::RateUsRemoteConfig* remote_;
    levels::GameLevelCounterProvider* counter_;
};

// Over the platform's review manager (the stand-in on the desktop).
class AndroidNativeRateUsService final : public RateUsService {
  public:
    static constexpr double kReviewTimeoutSeconds = 30.0;

    // Made by the module with the Player's scheduler.
    AndroidNativeRateUsService(const remote::RateUsRemoteConfig& remote,
                               levels::GameLevelCounterProvider& counter,
                               engine::MainThreadScheduler& scheduler, const ReviewStandInSettings& settings);
    ~AndroidNativeRateUsService() override;

    // Creates the platform review manager.
    void Initialize() override;
    engine::Task<bool> TryShowNativeDialog() override;
    engine::Task<bool> ForceRequestShow() override;

    sdk::review::ReviewManager* ReviewManager() const { return reviewManager_.get(); }

  private:
    static engine::Task<bool> LaunchReview(AndroidNativeRateUsService* self, std::shared_ptr<bool> alive);
    static engine::Task<bool> Request(AndroidNativeRateUsService* self, std::shared_ptr<bool> alive);

    engine::MainThreadScheduler* scheduler_;
    const ReviewStandInSettings* settings_;
    std::unique_ptr<sdk::review::ReviewManager> reviewManager_;
    std::shared_ptr<sdk::review::ReviewInfo> reviewInfo_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace native

// Binds GameLevelCounterProvider single (the counter the native schedule reads).
class NativeRateUsInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

}  // namespace fw::rateus
