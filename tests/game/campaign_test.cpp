// The campaign's level controller: depth stages complete as the rig passes them, the level once.
#include <drill/campaign.h>

#include <drill/art/art_kit.h>

#include <fw/hud/hud.h>
#include <fw/levels/game_events.h>

#include <platform/headless/test_world.h>
#include <test_support/game_analytics_recorder.h>

#include <gtest/gtest.h>

namespace drill {
namespace {

// A mover whose covered share of the distance the test sets.
class ScriptedMover final : public IMover {
  public:
    // Nothing in this class raises end_, so covering the whole distance ends no run by itself; the
    // test calls Victory() where it wants the run to end.
    engine::Sink<> EndDistanceAction() override { return end_; }
    void Init(const MoverConfig&, engine::Transform&) override {}
    void SetSpeed(float) override {}
    void Stop() override {}
    void SetDistance(float d) override { distance = d; }
    // The value is a share of the run, not a length: 0.26 means 26 percent of the distance,
    // whatever SetDistance() was given.
    float GetDistanceValue() const override { return covered; }
    float GetMaxDistance() const override { return distance; }
    // Clears the covered share but keeps the distance, so a reset run still has the length its
    // level gave it.
    void Reset() override { covered = 0; }
    void Update() override {}
    float covered = 0;
    float distance = 0;

  private:
    engine::Signal<> end_;
};

class ScriptedCore final : public ICoreGameplay {
  public:
    void CreateInstances() override {}
    void Init() override {}
    void Update() override {}
    void Reset() override { mover.Reset(); }
    bool IsInited() const override { return true; }
    LevelHolder* GetLevelHolder() const override { return nullptr; }
    DrillContainer* GetDrillContainer() const override { return nullptr; }
    // The interface asks for a mutable mover from a const method, while the mover here is held by
    // value, hence the cast. Writing through the pointer is defined because the fixture's core is
    // not a const object.
    IMover* GetMover() const override { return const_cast<ScriptedMover*>(&mover); }
    const CoreGameplayConfigs& Configs() const override { return configs; }
    ScriptedMover mover;
    CoreGameplayConfigs configs;
};

class StageCounter final : public fw::levels::IGameEventsListener {
  public:
    void LevelCompleted() override { ++levels; }
    void LevelFailed() override {}
    void StageCompleted() override { ++stages; }
    int levels = 0;
    int stages = 0;
};

class CampaignTest : public ::testing::Test {
  protected:
    // The members are already built when this body runs, so the generator was handed an empty
    // container. The level goes into that same container before Initialize(), and the counter
    // subscribes before it too, so events raised from then on are counted.
    CampaignTest() : recorded("campaign") {
        auto level = std::make_shared<CampaignLevelConfig>();
        level->levelId = "deep";
        level->distance = 250;
        level->stages = 4;
        level->rewardData.ItemId = "coins";
        level->rewardData.Count = 40;
        container->levels.push_back(level);
        hub.SubscribeGameEvents(counter);
        controller.Initialize();
        world.Step();
    }
    // Runs before the members are destroyed, so the hub and the counter are still alive for both
    // calls. The controller is shut down first, while its listener is still subscribed.
    ~CampaignTest() override {
        controller.Dispose();
        hub.UnsubscribeGameEvents(counter);
    }

    // The declaration order matters: the generator is built from the container and progress, and
    // the controller from the hub, analytics, generator and core. Being last, the controller is
    // built after them and destroyed before them.
    platform::headless::TestWorld world;
    test_support::RecordedAnalytics recorded;
    fw::levels::GameObservable hub;
    StageCounter counter;
    fw::levels::LevelProgressData progress;
    ScriptedCore core;
    std::shared_ptr<CampaignLevelContainer> container = std::make_shared<CampaignLevelContainer>();
    CampaignLevelGenerator generator{container, progress};
    CampaignLevelController controller{hub, recorded.analytics, generator, core};
};

TEST_F(CampaignTest, DepthStagesCompleteInTurnAndTheRunWinsTheLevelOnce) {
    EXPECT_EQ(progress.TotalStagesCount(), 4);
    controller.Tick();
    controller.Victory();  // nothing runs yet
    world.Step();
    EXPECT_EQ(counter.stages + counter.levels, 0);

    controller.StartLevel();
    EXPECT_FLOAT_EQ(core.mover.distance, 250) << "starting the level gives the run its distance";
    // Four stages put the borders at 0.25, 0.5 and 0.75. So 0.1 completes none, 0.26 completes
    // one, 0.3 adds nothing, and 0.8 passes two borders in a single Tick(), giving three.
    const float shares[] = {0.1f, 0.26f, 0.3f, 0.8f};  // past the first stage, then past two more at once
    const int stagesAfter[] = {0, 1, 1, 3};
    for (int i = 0; i < 4; ++i) {
        core.mover.covered = shares[i];
        controller.Tick();
        EXPECT_EQ(counter.stages, stagesAfter[i]) << "at " << shares[i];
    }
    // No Tick() follows this change, so the fourth stage has to come from Victory() itself. The
    // second Victory() must add neither a stage nor a level.
    core.mover.covered = 1.0f;
    controller.Victory();
    controller.Victory();
    world.Step();
    EXPECT_EQ(counter.stages, 4) << "the last stage ends with the run";
    EXPECT_EQ(counter.levels, 1);
    EXPECT_TRUE(progress.LastLevelCompleted());
    EXPECT_EQ(progress.RewardData()->Count, 40);
    // Each stage gets its own start and completion event, including the one that began and ended
    // within the Tick() at 0.8.
    EXPECT_EQ(recorded.sink.Count("game_start_sublevel"), 4);
    EXPECT_EQ(recorded.sink.Count("game_complete_sublevel"), 4);
    EXPECT_EQ(recorded.sink.Count("game_complete_level"), 1);
}

TEST(CampaignLevels, TheShippedListLoadsAndBadLevelsAreNamed) {
    engine::json::ConfigAssets assets(DefaultAssetsDir());
    const CampaignLevelContainer& shipped = assets.Get<CampaignLevelContainer>(kCampaignLevelsAsset);
    EXPECT_GE(shipped.LevelsCount(), 3u);
    // Four members break a rule here while levelId is a plain string. The loop below looks for all
    // four in one error text, so reading has to gather the faults of a level instead of stopping
    // at the first.
    const std::string bad =
        R"({"levels": [{"levelId": "x", "distance": 0, "stages": 11, "look": 5, "timeLimit": -1}]})";
    try {
        engine::json::ReadAsset<CampaignLevelContainer>(bad, "CampaignLevels.json");
        FAIL() << "accepted";
    } catch (const engine::json::AssetError& error) {
        const std::string text = error.what();
        for (const char* member :
             {"levels[0].distance", "levels[0].stages", "levels[0].look", "levels[0].timeLimit"}) {
            EXPECT_NE(text.find(member), std::string::npos) << text;
        }
    }
}

// The counters ask the atlases for "<currency>_icon"; the window's sprite resolver must know each one the
// shipped atlases hold, or the counter shows a blank square.
TEST(CampaignHud, EveryCurrencyIconOfTheAtlasesHasAPicture) {
    engine::json::ConfigAssets assets(DefaultAssetsDir());
    const auto& atlases = assets.Get<fw::hud::SpriteAtlasesContainer>(fw::hud::kSpriteAtlasesAsset);
    int icons = 0;
    for (const std::string& sprite : atlases.sprites) {
        if (sprite.ends_with("_icon")) {
            ++icons;
            const auto texture = art::ArtKit::Shared().FindTexture(sprite);
            // An assertion that ends the test, because the next lines read pixels through this
            // pointer.
            ASSERT_NE(texture, nullptr) << sprite;
            // Opaque in the middle, clear in the corner: a picture, not an empty or solid square.
            EXPECT_GT(texture->GetPixel(texture->Width() / 2, texture->Height() / 2).a, 0.9f) << sprite;
            EXPECT_LT(texture->GetPixel(0, 0).a, 0.1f) << sprite;
        }
    }
    // Without this lower bound the test would pass with nothing checked if no sprite name ended in
    // "_icon".
    EXPECT_GE(icons, 2) << "coins and keys";
}

}  // namespace
}  // namespace drill
