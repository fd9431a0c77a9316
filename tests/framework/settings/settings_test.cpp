/*
 * Checks how settings are read from and written to a JSON asset, a preferences file and a save
 * record. Asset tests parse text directly and look at the values or the error message. Vibration
 * tests use a fixture that builds a container over a preferences file in its own folder, so a test
 * can seed the file before the start and read it back afterwards. The last test runs the
 * registration steps on a save folder and needs the container built before a service is resolved.
 */
#include "../profile/save_folder.h"

#include <fw/settings/settings_config.h>
#include <fw/settings/settings_data.h>
#include <fw/settings/settings_services.h>
#include <fw/settings/vibration_controller.h>

#include <engine/di/container.h>
#include <engine/log.h>
#include <engine/services/prefs.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace fw::settings;
using player_data_test::SaveFolder;
using sdk::haptics::HapticTypes;

TEST(SettingsSOTest, ReadsEveryMemberAndKeepsDefaultsForMissingOnes) {
    const SettingsSO full = SettingsSO::FromJson(R"({
  "$type": "UI.Windows.Settings.SettingsSO, DrillRun",
  "viewConfig": {"UseWindow": true, "SoundTrigger": true, "MusicTrigger": false, "HapticTrigger": true},
  "contactUsEmail": "support@drill.example"
})");
    EXPECT_TRUE(full.ViewConfig().UseWindow);
    EXPECT_TRUE(full.ViewConfig().SoundTrigger);
    EXPECT_FALSE(full.ViewConfig().MusicTrigger);
    EXPECT_TRUE(full.ViewConfig().HapticTrigger);
    EXPECT_EQ(full.ContactUsEmail(), "support@drill.example");

    // With one trigger given, UseWindow stays false and the address stays empty; a partial
    // viewConfig is not an error.
    const SettingsSO partial = SettingsSO::FromJson(R"({"viewConfig": {"MusicTrigger": true}})");
    EXPECT_FALSE(partial.ViewConfig().UseWindow);
    EXPECT_TRUE(partial.ViewConfig().MusicTrigger);
    EXPECT_EQ(partial.ContactUsEmail(), "");
}

TEST(SettingsSOTest, InvalidAssetsNameTheSourceAndTheMember) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    const Case cases[] = {
        {R"({"viewConfig": {"UseWindows": true}})", R"(member "viewConfig.UseWindows": is not a member)"},
        {R"({"contactUsEmail": 5})", R"(member "contactUsEmail": expected string, got integer)"},
        {R"({"viewConfig": {"SoundTrigger": "yes"}})", R"(member "viewConfig.SoundTrigger": expected bool)"},
        {R"({"contactUsEmail": "support.drill.example"})",
         R"(member "contactUsEmail": "support.drill.example")"},
        {R"({"viewConfig": )", "not valid JSON"},
        {R"([1, 2])", "not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            SettingsSO::FromJson(c.json, "assets/settings.json");
            // Reached when parsing threw nothing. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("assets/settings.json: ")) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        }
    }
}

// The container is declared last and so destroyed first, while the preferences bound into it still
// exist.
class VibrationTest : public ::testing::Test {
  protected:
    // A project container with the preferences and the vibration installer, built (so initialized).
    VibrationController& Start() {
        // A fresh Prefs object is opened on the same path, so a second Start sees what the file
        // holds now.
        prefs.emplace(folder.Root() / "prefs.json");
        container.emplace();
        container->BindInstance(*prefs);
        container->Install<VibrationInstaller>();
        container->Build();
        return container->Resolve<VibrationController>();
    }

    SaveFolder folder;
    engine::LogCapture log;
    std::optional<engine::Prefs> prefs;
    std::optional<engine::di::Container> container;
};

TEST_F(VibrationTest, OnlyAStoredOneReadsAsEnabled) {
    struct Case {
        std::optional<int> stored;
        bool enabled;
    };
    // An absent key counts as enabled, while a stored value must be exactly 1: 2 and -1 read as
    // off, although C++ would convert them to true.
    const Case cases[] = {{std::nullopt, true}, {1, true}, {0, false}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        {
            engine::Prefs seed(folder.Root() / "prefs.json");
            seed.DeleteAll();
            if (c.stored) {
                seed.SetInt(VibrationController::isVibrationEnabledKey, *c.stored);
            }
            ASSERT_TRUE(seed.Save().ok) << seed.File();
        }
        // Start replaces the preferences before the container, so the old container has to go
        // first or it would outlive the object bound into it.
        container.reset();
        EXPECT_EQ(Start().IsVibrationEnabled(), c.enabled);
    }
}

TEST_F(VibrationTest, TheSwitchIsWrittenToThePreferencesFile) {
    VibrationController& vibration = Start();
    vibration.SetIsVibrationEnabled(false);
    // A second Prefs object reads the file, which shows the switch was saved at once and not just
    // held in memory. The key is spelled out to pin the stored name, and the default -7 tells a
    // missing key from a stored 0.
    EXPECT_EQ(engine::Prefs(folder.Root() / "prefs.json").GetInt("isVibrationEnabledKey", -7), 0);
    vibration.SetIsVibrationEnabled(true);
    EXPECT_EQ(engine::Prefs(folder.Root() / "prefs.json").GetInt("isVibrationEnabledKey", -7), 1);
}

TEST_F(VibrationTest, PlaysThePatternOnlyWhenTheSwitchAndTheCallerAllowIt) {
    VibrationController& vibration = Start();
    struct Case {
        bool enabled;
        bool onAndroid;
        bool plays;
    };
    const Case cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.enabled) + "/" + std::to_string(c.onAndroid));
        // Cleared for each case so that the count covers one call.
        log.Clear();
        vibration.SetIsVibrationEnabled(c.enabled);
        vibration.PlayVibration(HapticTypes::MediumImpact, c.onAndroid);
        EXPECT_EQ(log.Count("Haptic pattern: MediumImpact"), c.plays ? 1u : 0u);
    }
    log.Clear();
    vibration.PlayVibration(HapticTypes::None, true);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SettingsRecordTest, ProjectStepsWriteTheDefaultFileAndBindOneServiceEach) {
    SaveFolder folder;
    engine::di::Container container;
    player_data_test::BindSaveSystem(container, folder);
    RegisterSettingsData(container);
    BindSettingsServices(container);
    container.Build();

    // Building the container is enough to create the file, with the three flags on.
    EXPECT_EQ(folder.Read("SettingsData"), R"({
  "$type": "UI.Windows.Settings.SettingsData, DrillRun",
  "sound": true,
  "music": true,
  "haptic": true
})");
    ISoundService& sound = container.Resolve<ISoundService>();
    sound.SetState(false);
    // Resolving again gives the changed state back, and music stays on: switching one service
    // leaves the flags of the others alone.
    EXPECT_FALSE(container.Resolve<ISoundService>().IsEnabled());
    EXPECT_TRUE(container.Resolve<IMusicService>().IsEnabled());
    container.Resolve<IHapticService>().SetState(false);
    EXPECT_FALSE(container.Resolve<IHapticService>().IsEnabled());
}

}  // namespace
