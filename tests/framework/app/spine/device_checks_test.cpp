/*
 * Checks how a device is classed as weak from its OS text, which frame rate follows from that, and
 * when the core gameplay is stepped. The classification is a plain function of the text and also
 * logs the level it found. Its weak flag is the kind of value the quality controller turns into 30
 * or 60 frames. The core manager ignores updates until it has been initialised, and it also works
 * without a core.
 */
#include <fw/app/core_manager.h>
#include <fw/app/device_checks.h>

#include <engine/log.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using fw::app::IsDeviceWeakChecker;

TEST(IsDeviceWeakChecker, ReadsTheApiLevelAfterTheFirstHyphen) {
    engine::LogCapture log;
    struct Case {
        const char* os;
        int level;
        bool weak;
    };
    // The limit lies between 26, which is weak, and 27, which is not. An unknown level is -1 and
    // must not be compared as a number, or it would count as weak.
    const Case cases[] = {
        {"Android OS 8.0.0 / API-26 (OPR6/1234)", 26, true},
        {"Android OS 8.1.0 / API-27 (OPM1/1234)", 27, false},
        {"Android OS 13 / API-33 (TP1A)", 33, false},
        {"Android OS 4.4 / API- 19", 19, true},         // blanks around the number are allowed
        {"Linux 6.1 Debian 12 64bit", -1, false},       // no hyphen: level unknown, not weak
        {"Windows 11 (10.0.22631) 64-bit", -1, false},  // "bit" after the hyphen is no level
    };
    for (const Case& c : cases) {
        IsDeviceWeakChecker::Classification result = IsDeviceWeakChecker::Classify(c.os);
        EXPECT_EQ(result.androidAPILevel, c.level) << c.os;
        EXPECT_EQ(result.isDeviceWeak, c.weak) << c.os;
    }
    EXPECT_EQ(log.Count("Android API level - 26"), 1u);
    EXPECT_TRUE(log.Contains("Android API level - unknown"));
}

TEST(QualityController, WeakDevicesRunAtThirtyFramesOthersAtSixty) {
    platform::headless::TestWorld world;
    fw::app::QualityController quality(world.Player());
    quality.UpdateTargetFrameRate(true);
    EXPECT_EQ(world.App().TargetFrameRate(), 30);
    quality.UpdateTargetFrameRate(false);
    EXPECT_EQ(world.App().TargetFrameRate(), 60);
}

// Counts the calls, so that a skipped or repeated step shows up.
struct CountingCore final : fw::app::ICoreGameplay {
    int created = 0, inited = 0, updated = 0;
    void CreateInstances() override { ++created; }
    void Init() override { ++inited; }
    void Update() override { ++updated; }
};

TEST(CoreManager, StepsTheCoreOnlyOnceInitialized) {
    CountingCore core;
    fw::app::CoreManager manager(&core);
    // This update comes before Initialize and must not reach the core.
    manager.Update();
    EXPECT_EQ(core.updated, 0);
    manager.CreateReferences();
    manager.Initialize();
    manager.Update();
    EXPECT_EQ(core.created, 1);
    EXPECT_EQ(core.inited, 1);
    EXPECT_EQ(core.updated, 1);

    fw::app::CoreManager withoutCore(nullptr);
    withoutCore.Initialize();
    withoutCore.Update();  // no core: nothing to step, no crash
    EXPECT_TRUE(withoutCore.IsInitialize());
}

}  // namespace
