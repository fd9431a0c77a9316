#pragma once
// The "rateus" module. Project: the "RateUsData" record (registered once), "framework/RateUsConfig", the
// remote schedule ("Common/RateUsSO", the instance the remote configuration overlays), the level counter,
// the level system's completed levels as the popup's progress value, and the in-app review service over
// the review stand-in ("framework/ReviewStandIn"). The named scene: the popup on its own canvas with
// RateUsInstaller's bindings, and a RateUsPrompt the game calls where it wants to ask.

#include <fw/rateus/rate_us.h>

#include <engine/di/module.h>

#include <optional>
#include <string>
#include <vector>

namespace fw::rateus {

inline constexpr int kPopupSortingOrder =
    80;  // over the game's windows and the HUD, under the consent dialog

// The game's one place to ask: at most once per level, when the review schedule allows the level the
// player has reached, through the popup (which itself asks only an unrated player past the threshold).
class RateUsPrompt {
  public:
    using Inject = engine::di::Ctor<RateUsService&, IRateUsService&, levels::GameLevelCounterProvider&>;
    RateUsPrompt(RateUsService& popup, IRateUsService& review, levels::GameLevelCounterProvider& counter)
        : popup_(&popup), review_(&review), counter_(&counter) {}

    // True when the popup opened.
    bool AskIfDue();

  private:
    RateUsService* popup_;
    IRateUsService* review_;
    levels::GameLevelCounterProvider* counter_;
    std::optional<int> askedAtLevel_;
};

// Binds the "framework/RateUsConfig" asset.
class RateSettingsInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// The popup's bindings in a scene whose hierarchy holds a RateUsPopupView: RateUsModel, the view, its
// model, its controller (initialised and disposed with the container), IRateUs (the popup) and the popup
// service. The progress value (IRateConditionalProvider) comes from this or the project container; the
// "RateUsData" record is the project's.
class RateUsInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// The demo scene: a show button and a button that raises the profile's Level, the demo progress value.
class ExampleRateSceneView final : public engine::Component {
  public:
    ExampleRateSceneView() { SetReceivesFrameCalls(false); }
    engine::WeakRef<engine::ui::Button> showButton;
    engine::WeakRef<engine::ui::Button> raiseButton;
    engine::Sink<> OnShowRateWindow() { return onShowRateWindow_; }
    engine::Sink<> OnRecalculateConditional() { return onRecalculateConditional_; }
    void Bind();

  private:
    engine::Signal<> onShowRateWindow_;
    engine::Signal<> onRecalculateConditional_;
    std::vector<engine::ScopedConnection> buttons_;
};

class ExampleRateSceneModel {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&>;
    explicit ExampleRateSceneModel(data::DataContainer& data) : data_(&data) {}
    // Adds 1 to the profile's Level.
    void RecalculateConditional();

  private:
    data::DataContainer* data_;
};

class ExampleRateSceneController final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<ExampleRateSceneView&, ExampleRateSceneModel&, RateUsService&>;
    ExampleRateSceneController(ExampleRateSceneView& view, ExampleRateSceneModel& model,
                               RateUsService& rateUs)
        : view_(&view), model_(&model), rateUs_(&rateUs) {}
    void Initialize() override;
    void Dispose() override { connections_.clear(); }

  private:
    engine::WeakRef<ExampleRateSceneView> view_;
    ExampleRateSceneModel* model_;
    RateUsService* rateUs_;
    std::vector<engine::ScopedConnection> connections_;
};

// Builds the demo's two buttons (bound) under `parent`.
ExampleRateSceneView& BuildExampleRateScene(engine::Scene& scene, engine::Transform* parent);

// The demo's bindings: ExampleRateConditionalProvider as the progress value, the demo view (from the
// hierarchy), model and controller. With RateSettingsInstaller, the record and RateUsModel in the project
// and RateUsInstaller in the scene, it is the whole demo.
class ExampleRateUsInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

engine::di::Module MakeModule(std::string scene = "Game");

}  // namespace fw::rateus
