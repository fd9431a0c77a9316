// The settings window through the stacked-window system of a scene, over a real save folder: the switches
// write the record and call only their own service, the saved switches reach the services at start, hiding
// always reports them, the compact form shows only its controls; and the support mail opens whatever the
// platform's advertising identifier does, with its body escaped and never logged.

#include "../privacy/privacy_fixture.h"
#include "../profile/save_folder.h"

#include <fw/screens/settings_window.h>

#include <fw/analytics/game_analytics.h>
#include <fw/ui/window_commands.h>

#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/ui/canvas.h>
#include <engine/ui/event_system.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>
#include <test_support/fn_installer.h>
#include <test_support/game_analytics_recorder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace fw::screens;
using fw::settings::SettingsData;
using fw::settings::SettingsSO;
using fw::settings::SettingsViewConfig;
using test_support::FnInstaller;

// A switch service that remembers every call.
template <class I>
class Recording final : public I {
  public:
    void SetState(bool state) override { calls.push_back(state); }
    // Answers with the last state set, and true before any call; the empty() test must come first,
    // because back() on an empty vector is undefined. After calls {true, false} it returns false.
    bool IsEnabled() const override { return calls.empty() || calls.back(); }
    std::vector<bool> calls;
};

// One recorded event. It owns its name as a std::string, because Track receives a string_view that
// may not outlive the call.
struct Tracked {
    std::string name;
    fw::analytics::EventParameters parameters;
};

// Keeps each event in the order it was tracked, so a test can count reports by name and read the
// parameters of the newest one.
class RecordingAnalytics final : public fw::analytics::IAnalyticsService {
  public:
    void Init() override {}
    std::string_view Name() const override { return "RecordingAnalytics"; }
    void Track(std::string_view name, const fw::analytics::EventParameters& parameters) override {
        events.push_back({std::string(name), parameters});
    }
    std::vector<Tracked> events;
};

// The tests compare against these values literally: the version appears as the build number and in
// the support mail, and the model and system appear in the mail's escaped body. Change them
// together with the expected strings.
platform::headless::TestWorldOptions Screen() {
    platform::headless::TestWorldOptions options;
    options.device.model = "Stand-in Phone 7";
    options.device.operatingSystem = "Linux 6.1 x86_64";
    options.version = "1.4.2";
    return options;
}

// The first flag picks the full window (true) or the compact widget (false); the other three show
// the switches. The third value of the whole list belongs to music, as the test with {true, true,
// false, true} relies on.
SettingsViewConfig AllSwitches(bool useWindow) {
    return {useWindow, true, true, true};
}

class SettingsWindowTest : public ::testing::Test {
  protected:
    // The project's bindings point at fixture members such as sound, clock and tweens, so the
    // context goes while they are all still alive. Doing it here keeps that true even if the
    // members are reordered.
    ~SettingsWindowTest() override { context.reset(); }

    // Builds the project (with SettingsController made and initialised as the screens module makes it)
    // and a "Game" scene with the stacked windows and the settings templates.
    void Start(SettingsViewConfig config, std::function<void(SettingsData&)> saved = {}) {
        // Prepares a save from an earlier run: a separate container writes the record into the
        // same folder and is gone before the project exists, so the project has to read the
        // switches back from disk.
        if (saved) {
            fw::data::DataContainer before(folder.Root());
            before.RegisterSaveable<SettingsData>();
            // GetData hands out the record by reference, so the callback's edits are what Save
            // writes.
            saved(before.GetData<SettingsData>());
            before.Save();
        }
        settingsSo = std::make_shared<SettingsSO>(config, "help@drillrun.example");
        auto project = std::make_shared<FnInstaller>([this](engine::di::Container& c) {
            player_data_test::BindSaveSystem(c, folder);
            fw::settings::RegisterSettingsData(c);
            c.BindInstance<fw::settings::ISoundService>(sound);
            c.BindInstance<fw::settings::IMusicService>(music);
            c.BindInstance<fw::settings::IHapticService>(haptic);
            c.Bind<SettingsSO>().FromInstance(settingsSo);
            c.BindInstance(world.App());
            c.BindInstance<fw::analytics::IAnalyticsService>(analytics);
            c.BindInstance<fw::analytics::IAnalyticsConsent>(consent);
            c.BindInstance<fw::analytics::IUtcClock>(clock);
            c.Bind<fw::analytics::GameAnalytics>().AsSingle();
            // The tween manager is a fixture member, so the shared_ptr gets a deleter that does
            // nothing; the default one would delete an object that was never allocated with new.
            c.Bind<engine::TweenManager>().FromInstance(
                std::shared_ptr<engine::TweenManager>(&tweens, [](engine::TweenManager*) {}));
            // NonLazy builds the controller with the project instead of on first use, and the
            // IInitializable binding lets it be initialised at start. That is why the services
            // have already been called before any window opens. AndSelf with AsSingle gives the
            // same instance to whoever asks for the class itself.
            c.Bind<engine::di::IInitializable>().To<SettingsController>().AndSelf().AsSingle().NonLazy();
        });
        // One view container is shared by the windows installer and the scene binding below, so
        // both work with the same set of views.
        views = std::make_shared<fw::ui::WindowsViewContainer>();
        windowsInstaller = std::make_shared<fw::ui::WindowsSystemInstaller>(views, nullptr);
        auto sceneInstaller = std::make_shared<FnInstaller>([this](engine::di::Container& c) {
            c.Bind<fw::ui::WindowsViewContainer>().FromInstance(views);
            InstallSettingsWindow(c);
        });
        // The project context must exist before LoadScene, since the scene's container is taken
        // from it afterwards.
        context =
            std::make_unique<engine::di::ProjectContext>(world.Player(), engine::di::InstallerList{project});
        world.Scenes().RegisterScene(
            "Game",
            [this](engine::Scene& scene) {
                engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
                root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
                // The installer was made before the scene had any objects, so the root is handed
                // over here. Anchors {0, 0} to {1, 1} stretch it over the whole canvas.
                windowsInstaller->SetViewsRoot(engine::ui::AsRect(
                    engine::ui::CreateUiObject("Views", root.transform(), {0, 0}, {1, 1}).transform()));
            },
            engine::di::InstallerList{windowsInstaller, sceneInstaller});
        scene = world.LoadScene("Game");
        container = context->ForScene(*scene);
        windows = &container->Resolve<fw::ui::WindowsController>();
    }

    // Shows the window through the command, as a caller in the scene would, and expects the task
    // to be finished on return. EXPECT is used because the ASSERT macros need a function returning
    // void. It may be called again after a close.
    SettingsMenuController& Open() {
        auto show = container->Resolve<fw::ui::ShowModalWindowCommandProvider>().Create();
        EXPECT_TRUE(show->Execute<SettingsMenuController>().IsCompletedSuccessfully());
        world.Step(2);  // the views connect their controls when they first run
        return *windows->GetController<SettingsMenuController>();
    }
    // The live record held by the project's container, not the saved file; checking the file needs
    // a Save and a second container.
    SettingsData& Record() {
        return context->Project().Resolve<fw::data::DataContainer>().GetData<SettingsData>();
    }
    // Clicks the centre of the control's screen rectangle, so the press goes through the input
    // path rather than calling the toggle directly. A control at x = 100 with width 40 is pressed
    // at x = 120.
    void Click(const engine::Component& c) {
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        world.Click({r.x + r.width / 2, r.y + r.height / 2});
    }
    // A null component counts as not shown. ActiveInHierarchy also sees a hidden parent, so a
    // control that is active itself is still not shown inside a hidden row.
    static bool Shown(const engine::Component* c) {
        return c != nullptr && c->gameObject().ActiveInHierarchy();
    }
    // The pointers lead into analytics.events and may dangle once another event is tracked and the
    // vector grows, so fetch the list again after each action.
    std::vector<const Tracked*> Reports(const std::string& name) const {
        std::vector<const Tracked*> out;
        for (const Tracked& t : analytics.events) {
            if (t.name == name) {
                out.push_back(&t);
            }
        }
        return out;
    }
    // A missing parameter reads as false, the same as a switch that is off.
    static bool Flag(const Tracked& t, const char* name) {
        const fw::analytics::ParameterValue* v = t.parameters.Find(name);
        return v != nullptr && std::get<bool>(*v);
    }
    // Drops the calls made while the project started, so that what is recorded afterwards comes
    // from the click under test.
    void ClearCalls() {
        sound.calls.clear();
        music.calls.clear();
        haptic.calls.clear();
    }

    platform::headless::TestWorld world{Screen()};
    // Built from world.Player(), so world has to be declared above it.
    engine::ui::EventSystem events{world.Player()};
    player_data_test::SaveFolder folder;
    Recording<fw::settings::ISoundService> sound;
    Recording<fw::settings::IMusicService> music;
    Recording<fw::settings::IHapticService> haptic;
    RecordingAnalytics analytics;
    test_support::AlwaysConsent consent;
    test_support::FixedClock clock;
    engine::TweenManager tweens;
    std::shared_ptr<SettingsSO> settingsSo;
    std::shared_ptr<fw::ui::WindowsViewContainer> views;
    std::shared_ptr<fw::ui::WindowsSystemInstaller> windowsInstaller;
    // Declared after everything it is bound to, and reset first in the destructor.
    std::unique_ptr<engine::di::ProjectContext> context;
    // These three pointers own nothing. Start fills them in, and they are null until then.
    engine::Scene* scene = nullptr;
    engine::di::Container* container = nullptr;
    fw::ui::WindowsController* windows = nullptr;
};

TEST_F(SettingsWindowTest, SavedSwitchesReachTheServicesAtStartAndFillTheWindow) {
    // Sound is left untouched, so the checks below also show that a switch nobody changed starts
    // as on.
    Start(AllSwitches(true), [](SettingsData& d) {
        d.SetMusicEnabled(false);
        d.SetHapticEnabled(false);
    });
    // Comparing whole vectors checks the number of calls as well as the value: exactly one call
    // per service at start.
    EXPECT_EQ(sound.calls, std::vector<bool>{true});
    EXPECT_EQ(music.calls, std::vector<bool>{false});
    EXPECT_EQ(haptic.calls, std::vector<bool>{false});

    SettingsMenuController& menu = Open();
    // The cast gives null if the controller picked the other form of the view, so it doubles as
    // the check of that choice.
    auto* view = dynamic_cast<SettingsWindowView*>(menu.View());
    ASSERT_NE(view, nullptr) << "UseWindow asks for the full window";
    EXPECT_TRUE(view->soundToggle.Get()->IsOn());
    EXPECT_FALSE(view->musicToggle.Get()->IsOn());
    EXPECT_FALSE(view->hapticToggle.Get()->IsOn());
    EXPECT_EQ(view->buildNumberLabel.Get()->GetText(), "1.4.2");
}

TEST_F(SettingsWindowTest, SoundOffWritesTheRecordCallsOnlyTheSoundServiceAndIsSaved) {
    Start(AllSwitches(true));
    SettingsMenuController& menu = Open();
    auto* view = dynamic_cast<SettingsWindowView*>(menu.View());
    ASSERT_NE(view, nullptr);
    // Start has already sent each service its saved state; without this the comparison with
    // {false} would see {true, false}.
    ClearCalls();

    Click(*view->soundToggle.Get());
    EXPECT_FALSE(Record().SoundEnabled());
    EXPECT_TRUE(Record().MusicEnabled());
    EXPECT_TRUE(Record().HapticEnabled());
    EXPECT_EQ(sound.calls, std::vector<bool>{false});
    EXPECT_TRUE(music.calls.empty());
    EXPECT_TRUE(haptic.calls.empty());

    context->Project().Resolve<fw::data::DataContainer>().Save();
    // A second container on the same folder reads the file itself, so the result cannot come from
    // the project's record in memory.
    fw::data::DataContainer reread(folder.Root());
    reread.RegisterSaveable<SettingsData>();
    EXPECT_FALSE(reread.GetData<SettingsData>().SoundEnabled()) << folder.Read("SettingsData");
    EXPECT_TRUE(reread.GetData<SettingsData>().MusicEnabled());
}

TEST_F(SettingsWindowTest, CloseHidesTheWindowAndReportsTheSwitchesEvenUnchanged) {
    Start(AllSwitches(true));
    SettingsMenuController& menu = Open();
    auto* view = dynamic_cast<SettingsWindowView*>(menu.View());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(windows->OpenedCount(), 1u);
    EXPECT_TRUE(Reports("game_settings_saved").empty());

    Click(*view->closeButton.Get());
    world.Step(1);
    EXPECT_EQ(windows->OpenedCount(), 0u);
    // Hiding switches the view's object off without destroying it, which is why view is still
    // usable when the window is opened again below.
    EXPECT_FALSE(view->gameObject().ActiveSelf());
    auto reports = Reports("game_settings_saved");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Flag(*reports[0], "sound"));
    EXPECT_TRUE(Flag(*reports[0], "music"));
    EXPECT_TRUE(Flag(*reports[0], "haptic"));

    // Shown again: the same view, its switches kept; a change shows in the next report.
    EXPECT_EQ(&Open(), &menu);
    Click(*view->hapticToggle.Get());
    Click(*view->closeButton.Get());
    world.Step(1);
    // Fetched anew, because the second report may have moved the events the old pointers referred
    // to. Index 1 is the report of the second close.
    reports = Reports("game_settings_saved");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(Flag(*reports[1], "haptic"));
    EXPECT_TRUE(Flag(*reports[1], "sound"));
}

TEST_F(SettingsWindowTest, ConfigDecidesWhichRowsTheFullWindowShows) {
    Start({true, true, false, true});
    auto* view = dynamic_cast<SettingsWindowView*>(Open().View());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Shown(view->soundContainer.Get()));
    EXPECT_FALSE(Shown(view->musicContainer.Get()));
    EXPECT_TRUE(Shown(view->hapticContainer.Get()));
    // The casts give the list one element type; a braced list in a range-for cannot be deduced
    // from mixed pointer types.
    for (const engine::Component* button : {static_cast<engine::Component*>(view->rateUsButton.Get()),
                                            static_cast<engine::Component*>(view->privacyPolicyButton.Get()),
                                            static_cast<engine::Component*>(view->contactUsButton.Get())}) {
        EXPECT_TRUE(Shown(button)) << button->gameObject().Name();
    }
}

TEST_F(SettingsWindowTest, CompactWidgetShowsOnlySoundHapticAndClose) {
    Start(AllSwitches(false));
    SettingsMenuController& menu = Open();
    auto* widget = dynamic_cast<SettingsWidgetView*>(menu.View());
    ASSERT_NE(widget, nullptr) << "UseWindow false asks for the compact widget";
    EXPECT_TRUE(Shown(widget->soundToggle.Get()));
    EXPECT_TRUE(Shown(widget->hapticToggle.Get()));
    EXPECT_TRUE(Shown(widget->closeButton.Get()));
    // The compact form still has a music toggle object; it is inactive rather than absent.
    EXPECT_FALSE(Shown(widget->musicToggle.Get()));
    EXPECT_EQ(widget->BuildNumber(), "");

    ClearCalls();
    Click(*widget->hapticToggle.Get());
    EXPECT_FALSE(Record().HapticEnabled());
    EXPECT_EQ(haptic.calls, std::vector<bool>{false});
    EXPECT_TRUE(sound.calls.empty());
    Click(*widget->closeButton.Get());
    world.Step(1);
    EXPECT_EQ(windows->OpenedCount(), 0u);
    EXPECT_EQ(Reports("game_settings_saved").size(), 1u);
}

// ---- the support mail

class SupportMailTest : public ::testing::Test {
  protected:
    // The record type is registered before any controller is made on this container.
    SupportMailTest() { data.RegisterSaveable<SettingsData>(); }

    // The mail the contact button opens with this advertising-id platform (none: no service at all).
    std::string Mail(const sdk::device::AdvertisingIdSettings* platform, bool adsConsent = true,
                     fw::privacy::ConsentState* consent = nullptr, double maxSeconds = 10.0) {
        // Declared before the controller, which receives it as a raw pointer, so it is destroyed
        // after the controller. It stays null when the case has no service.
        std::unique_ptr<sdk::device::AdvertisingIdService> advertising;
        if (platform != nullptr) {
            advertising = std::make_unique<sdk::device::AdvertisingIdService>(
                world.App().GetPrefs(), world.Player().Scheduler(), *platform);
            // Consent is settled before the mail is requested, so adsConsent alone separates the
            // allowed case from the refused one.
            sdk::ConsentValues values;
            values.decided = true;
            values.shareAdvertisementData = adsConsent;
            advertising->SetConsent(values);
        }
        SettingsController controller(data, sound, music, haptic, nullptr, settingsSo, world.App(),
                                      advertising.get(), consent);
        engine::Task<void> mail = controller.SetContactData();
        // Steps simulated time by 0.1 s a frame and stops early once the task is done. With
        // maxSeconds = 10 that is at most 100 frames, so a platform that never answers must be
        // given up on within ten simulated seconds or the check below fails.
        for (int frame = 0; frame < static_cast<int>(maxSeconds * 10) && !mail.IsDone(); ++frame) {
            world.Step(1, 0.1);
        }
        EXPECT_TRUE(mail.IsCompletedSuccessfully());
        // The backend's list grows over the life of the world, and one test may call Mail several
        // times, so the newest address is the last.
        const auto& urls = world.Backend().OpenedUrls();
        return urls.empty() ? std::string() : urls.back();
    }

    platform::headless::TestWorld world{Screen()};
    player_data_test::SaveFolder folder;
    // Reads folder.Root() while being constructed, so folder must be declared first.
    fw::data::DataContainer data{folder.Root()};
    fw::settings::SoundService sound;
    fw::settings::MusicService music;
    fw::settings::HapticService haptic;
    SettingsSO settingsSo{AllSwitches(true), "help@drillrun.example"};
};

TEST_F(SupportMailTest, MailIsEscapedWithPercent20AndCarriesTheDeviceLines) {
    const sdk::device::AdvertisingIdSettings platform;
    const std::string url = Mail(&platform);
    // Read after the mail has been made, since the service stores the identifier in the
    // preferences under this key.
    const std::string id = world.App().GetPrefs().GetString(sdk::device::AdvertisingIdService::kPrefsKey);
    // 36 characters is the text form of a UUID: 32 hex digits and 4 hyphens. Asserted first,
    // because an empty id would let the comparison below say little.
    ASSERT_EQ(id.size(), 36u);
    // In the body a newline becomes %0A, a space %20, a colon %3A and the slash of n/a %2F, while
    // hyphens, dots and underscores stay as they are.
    EXPECT_EQ(
        url,
        "mailto:help@drillrun.example?subject=Drill%20Run&body=%0A%0A%0ADevice%3A%20Stand-in%20Phone%207"
        "%0AAndroid%20version%3A%20Linux%206.1%20x86_64%0AAdvertising%20ID%3A%20" +
            id + "%0AApp%20version%3A%201.4.2%0ARegion%3A%20n%2Fa%0A");
    // Form encoding writes a space as '+', which a mail program would show as a literal plus sign
    // in a mailto link.
    EXPECT_EQ(url.find('+'), std::string::npos);
    EXPECT_EQ(url.find(' '), std::string::npos);
    EXPECT_FALSE(world.Log().Contains(id)) << "the body is never logged";
}

TEST_F(SupportMailTest, MailOpensWithAPlaceholderWhateverTheIdentifierDoes) {
    // One way the identifier can be unavailable, with the text expected in its place; what names
    // the case in failure messages.
    struct Case {
        const char* what;
        bool hasService;
        sdk::device::AdvertisingIdSettings platform;
        bool adsConsent;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no identifier service", false, {}, true, SettingsController::kNoAdvertisingId},
        {"platform without identifiers",
         true,
         {false, false, false},
         true,
         SettingsController::kNoAdvertisingId},
        {"player limits ad tracking",
         true,
         {true, true, false},
         true,
         SettingsController::kAdvertisingIdLimited},
        {"no ads consent", true, {}, false, SettingsController::kAdvertisingIdLimited},
        {"platform never answers",
         true,
         {true, false, true},
         true,
         SettingsController::kAdvertisingIdNoAnswer},
    };
    // The cases share one world and its preferences, while each Mail call makes its own service
    // and controller.
    for (const Case& c : cases) {
        const std::string url = Mail(c.hasService ? &c.platform : nullptr, c.adsConsent);
        // Escapes the expected line with the same function that builds the mail, then keeps what
        // follows "&body=", whose 6 characters are skipped. The closing newline makes the match
        // cover the whole line, not just the start of a longer one.
        std::string escaped = EmailManager::BuildUrl("", "", "Advertising ID: " + c.line + "\n");
        escaped = escaped.substr(escaped.find("&body=") + 6);
        EXPECT_NE(url.find(escaped), std::string::npos) << c.what << ": " << url;
        EXPECT_EQ(url.find("00000000-0000"), std::string::npos) << c.what << ": no all-zero identifier";
    }
}

TEST_F(SupportMailTest, TheIdentifierIsSupportDataAndStaysOutUntilThePlayerAllowsSharingIt) {
    fw::privacy::GdprLinksSettings links;
    privacy_test::Start undecided(world, links);  // no check has answered: nothing is allowed yet
    const sdk::device::AdvertisingIdSettings platform;
    // The platform settings are the defaults and ads consent is given, the combination that yields
    // an identifier in the first mail test, so the undecided privacy state is the one thing
    // holding it back.
    const std::string url = Mail(&platform, true, &undecided.consent);
    EXPECT_NE(url.find("Advertising%20ID%3A%20not%20shared%0A"), std::string::npos) << url;
    // The same key holds a 36-character identifier after an allowed mail; finding it empty shows
    // that none was stored, not merely that it was left out of the text.
    EXPECT_EQ(world.App().GetPrefs().GetString(sdk::device::AdvertisingIdService::kPrefsKey), "")
        << "the identifier was not even asked for";
}

}  // namespace
