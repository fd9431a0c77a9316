/*
 * Wires the quest feature together. MakeModule binds the configs, the saved records and one
 * QuestServices for the project, and can put a QuestRoot into a named scene. QuestRoot::Construct
 * then builds the canvas, buttons, windows and notification view, connects them to the services,
 * and registers itself with QuestServices. Its Update raises the tick handed to the daily service.
 * OnDestroy undoes the registration, because the services belong to the project and not to the
 * scene.
 */
#include <fw/quests/quest_module.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/ui_system.h>

namespace fw::quests {

// Members are built in the order the class declares them, not the order written here. Several take
// siblings by reference, as events takes both counters and the claim commands take content, so
// reordering the declarations can hand a constructor a member that does not exist yet.
QuestServices::QuestServices(data::DataContainer& dataContainer, profile::BaseUserProfileModel& profile,
                             engine::Application& app, const DailyQuestsConfig& dailyConfig,
                             const AchievementsConfig& achievementsConfig)
    : data(dataContainer),
      profile(profile),
      daily(dailyConfig),
      achievements(achievementsConfig),
      clock(app),
      gold(profile),
      keys(profile),
      mappers(gold, keys),
      content(mappers),
      dailyProvider(dataContainer, dailyConfig),
      achievementProvider(dataContainer),
      dailyCounter(dailyProvider, notifications),
      achievementCounter(achievementProvider, notifications),
      events(dailyCounter, achievementCounter, achievementsConfig, dailyConfig),
      dailyClaim(dailyProvider, content, dailyConfig),
      extraClaim(dailyProvider, content),
      achievementClaim(achievementProvider, content, events) {}

// Works before or after a root exists: the flag serves a root constructed later, and a root
// already registered gets its controller now. Repeated calls add no second controller while the
// first is alive.
void QuestServices::EnableDebugController() {
    debugController_ = true;
    if (QuestRoot* root = root_.Get()) {
        root->AddDebugController();
    }
}

// Null until a root has registered itself and been given a controller.
ExampleQuestContoller* QuestServices::DebugController() const {
    QuestRoot* root = root_.Get();
    return root != nullptr ? root->DebugController() : nullptr;
}

namespace {

engine::ui::Button& OpenButton(engine::Transform& parent, const char* name, const char* caption, float y,
                               engine::Color color) {
    engine::GameObject& object =
        engine::ui::CreateUiObject(name, parent, {0.0f, 0.0f}, {0.0f, 0.0f}, {230.0f, 96.0f});
    auto& rect = static_cast<engine::ui::RectTransform&>(object.transform());
    // Anchors and pivot share the parent's bottom-left corner, so y is the height of the button's
    // lower edge. At 400 and 520, with buttons 96 high, the two leave a gap of 24.
    rect.SetPivot({0.0f, 0.0f});
    rect.SetAnchoredPosition({24.0f, y});
    auto& image = object.AddComponent<engine::ui::Image>("builtin/rounded");
    image.SetColor(color);
    image.SetType(engine::ui::ImageType::Sliced);
    auto& button = object.AddComponent<engine::ui::Button>();
    auto& text = engine::ui::CreateUiObject(std::string(name) + "Text", object.transform(), {0, 0}, {1, 1})
                     .AddComponent<engine::ui::Text>(caption);
    text.SetFontSize(38);
    text.SetColor(engine::Color::White());
    text.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    // The caption covers the whole button, so it must let touches through to the image behind it.
    text.SetRaycastTarget(false);
    return button;
}

}  // namespace

void QuestRoot::Construct(QuestServices& services) {
    // A second call changes nothing; otherwise the canvas, the windows and the click handlers
    // would be doubled.
    if (services_ != nullptr) {
        return;
    }
    services_ = &services;
    engine::GameObject& canvasObject = engine::ui::CreateUiObject("QuestCanvas", transform());
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas.SetSortingOrder(kCanvasSortingOrder);
    canvas.SetOverrideSorting(true);
    canvas.SetReferenceResolution({1080, 1920}, 0.5f);
    engine::Transform& root = canvasObject.transform();
    // The buttons first, so an open window covers them.
    dailyButton_ =
        &OpenButton(root, "DailyQuestsButton", "Missions", 520, engine::Color(0.30f, 0.70f, 0.36f, 0.95f));
    achievementsButton_ =
        &OpenButton(root, "AchievementsButton", "Awards", 400, engine::Color(0.86f, 0.62f, 0.12f, 0.95f));
    DailyQuestWindow& daily = BuildDailyQuestWindow(root);
    AchievementsWindow& achievements = BuildAchievementsWindow(root);
    QuestNotificationView& view = BuildQuestNotificationView(root);
    // The windows need their commands before a service shows them: ShowWithData on an
    // unconstructed window only logs an error.
    daily.Construct(services.dailyClaim, services.extraClaim, services.daily, services.clock);
    achievements.Construct(services.achievementClaim, services.events, services.achievementProvider);
    daily_ = &daily;
    achievements_ = &achievements;
    view_ = &view;
    // This can start a waiting notification at once, so the view has to be fully built by now.
    services.notifications.SetView(&view);

    // A new seed each start, so two players (or two periods) do not draw the same set.
    const auto seed = static_cast<std::uint32_t>(services.clock.NowUnixSeconds());
    dailyService_ = std::make_unique<DailyQuestService>(services.daily, tick_, daily, services.data,
                                                        services.clock, seed);
    achievementsService_ = std::make_unique<AchievementsService>(services.achievements, achievements);
    dailyService_->Initialize();
    achievementsService_->Initialize();
    // The handlers capture this, so their connections are kept in clicks_ for OnDestroy to drop.
    clicks_.push_back(dailyButton_.Get()->OnClick().Connect([this] { ShowDailyQuests(); }));
    clicks_.push_back(achievementsButton_.Get()->OnClick().Connect([this] { ShowAchievements(); }));
    // Registered only once the windows and services stand, so code that reaches the root through
    // QuestServices can open either window.
    services.root_ = this;
    if (services.DebugControllerEnabled()) {
        AddDebugController();
    }
}

// Needs services_ to be set, which Construct does before it calls this. An existing live
// controller is returned instead of adding another.
ExampleQuestContoller& QuestRoot::AddDebugController() {
    if (ExampleQuestContoller* existing = debugController_.Get()) {
        return *existing;
    }
    auto& controller = gameObject().AddComponent<ExampleQuestContoller>();
    controller.Construct(*this, *services_);
    debugController_ = &controller;
    return controller;
}

void QuestRoot::ShowDailyQuests() {
    // The service is null until Construct has run. A click while the window is already open is
    // ignored, so its contents and scroll position stay as they are.
    if (dailyService_ != nullptr && !daily_.Get()->IsShown()) {
        dailyService_->ShowWindow();
    }
}

void QuestRoot::ShowAchievements() {
    if (achievementsService_ != nullptr && !achievements_.Get()->IsShown()) {
        achievementsService_->ShowWindow();
    }
}

void QuestRoot::Update() {
    tick_.Raise();
}

void QuestRoot::OnDestroy() {
    // The click handlers go first, so no button can call into a service that is being disposed.
    clicks_.clear();
    // Construct makes the achievements service right after the daily one, so this check stands for
    // both; a root that was never constructed has neither.
    if (dailyService_ != nullptr) {
        dailyService_->Dispose();
        achievementsService_->Dispose();
    }
    // Only our own view and root: a scene loaded again may already have handed over its new ones.
    if (services_ != nullptr && services_->notifications.View() == view_.Get()) {
        services_->notifications.SetView(nullptr);
    }
    if (services_ != nullptr && services_->root_.Get() == this) {
        services_->root_.Reset();
    }
}

void ExampleQuestContoller::Construct(QuestRoot& root, QuestServices& services) {
    root_ = &root;
    services_ = &services;
}

void ExampleQuestContoller::Start() {
    if (services_ == nullptr) {
        return;
    }
    profile::BaseUserProfileModel& profile = services_->profile;
    // Reads the count once for the start value; the handler below then refreshes it on wallet
    // updates. The handler captures this, which is why OnDestroy disconnects it.
    coins_ = profile.GetCurrencyCount("coins");
    wallet_ =
        profile.OnWalletUpdated().Connect([this, &profile] { coins_ = profile.GetCurrencyCount("coins"); });
}

void ExampleQuestContoller::OnDestroy() {
    wallet_.Disconnect();
}

void ExampleQuestContoller::OnAchievementsClick() {
    if (QuestRoot* root = root_.Get()) {
        root->ShowAchievements();
    }
}

void ExampleQuestContoller::OnDailyQuestsClick() {
    if (QuestRoot* root = root_.Get()) {
        root->ShowDailyQuests();
    }
}

void ExampleQuestContoller::OnTestTypeClick() {
    if (services_ != nullptr) {
        // Goes through the same events object that is bound as IEventsLogger, so a test click
        // takes the same route as an event logged through that interface.
        services_->events.LogEvent(EventType::TestType);
    }
}

void ExampleQuestContoller::OnTestType1Click() {
    if (services_ != nullptr) {
        services_->events.LogEvent(EventType::TestType1);
    }
}

// Only creates the object and component; the root stays empty until its Construct is called.
QuestRoot& AddQuestRoot(engine::Scene& scene) {
    return engine::ui::CreateUiObject(scene, "QuestRoot").AddComponent<QuestRoot>();
}

engine::di::Module MakeModule(std::string scene) {
    engine::di::Module module;
    module.name = "quests";
    // The project install resolves the DataContainer, and QuestServices takes the profile model,
    // so both modules have to be installed earlier.
    module.after = {"data", "profile"};
    module.assets = {engine::di::AssetUse::Of<DailyQuestsConfig>(kDailyQuestsAsset),
                     engine::di::AssetUse::Of<AchievementsConfig>(kAchievementsAsset)};
    module.installProject = [](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // The cast drops const without copying: the container and the assets share one config
        // object, so a write through the binding would show up in both.
        c.Bind<DailyQuestsConfig>().FromInstance(std::const_pointer_cast<DailyQuestsConfig>(
            assets.GetShared<DailyQuestsConfig>(kDailyQuestsAsset)));
        c.Bind<AchievementsConfig>().FromInstance(std::const_pointer_cast<AchievementsConfig>(
            assets.GetShared<AchievementsConfig>(kAchievementsAsset)));
        // The records belong to the project: registered here once, never by a scene that may load twice.
        c.Resolve<data::DataContainer>()
            .RegisterSaveable<DailyQuestData>()
            .RegisterSaveable<AchievementsData>();
        // One instance for the project, so the logger below and the roots of different scenes work
        // on the same counters and notification queue.
        c.Bind<QuestServices>().AsSingle();
        // The shared pointer has an empty owner and so deletes nothing when released. It must not
        // be used after QuestServices is gone.
        c.Bind<IEventsLogger>().AsSingle().FromMethod([](engine::di::Container& container) {
            // Owned by QuestServices, in this same container.
            return std::shared_ptr<IEventsLogger>(std::shared_ptr<void>(),
                                                  &container.Resolve<QuestServices>().events);
        });
    };
    // With no scene name nothing is installed per scene, and a root has to be added through
    // AddQuestRoot.
    if (!scene.empty()) {
        // Made while the scene's container is being built, so the scene's injection reaches it.
        module.installScene = [scene](engine::di::Container& c, std::string_view name) {
            if (name == scene && c.GetScene() != nullptr) {
                AddQuestRoot(*c.GetScene());
            }
        };
    }
    return module;
}

}  // namespace fw::quests
