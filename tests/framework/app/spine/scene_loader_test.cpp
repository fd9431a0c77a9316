/*
 * Drives SceneLoader against a headless world with two registered scenes, Game and Loading. Its
 * asynchronous calls return tasks that move on only as frames are stepped, so the tests step until
 * a task is done and then call Result, which rethrows a stored failure. They cover when a load
 * counts as finished, a held activation, an unknown name and an unload.
 */
#include <fw/app/scene_loader.h>

#include <engine/tasks/task.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using fw::app::SceneLoader;
using fw::app::SceneType;

class SceneLoaderTest : public ::testing::Test {
  protected:
    // The loader is built from world.Scenes(), so world has to be declared before it.
    SceneLoaderTest() : loader(world.Scenes()) {
        world.RegisterScene("Game", [](engine::Scene& scene) { scene.CreateGameObject("Rig"); });
        world.RegisterScene("Loading", [](engine::Scene&) {});
    }
    platform::headless::TestWorld world;
    SceneLoader loader;
};

TEST_F(SceneLoaderTest, SceneNamesAreTheTypeNames) {
    EXPECT_EQ(SceneLoader::GetSceneNameByType(SceneType::Loading), "Loading");
    EXPECT_EQ(SceneLoader::GetSceneNameByType(SceneType::Game), "Game");
    EXPECT_EQ(SceneLoader::GetSceneNameByType(SceneType::Ui), "Ui");
}

TEST_F(SceneLoaderTest, AsyncLoadCompletesAtActivationOrAfterFullLoading) {
    engine::Task<void> quick = loader.LoadSceneAsync(SceneType::Game, engine::LoadSceneMode::Single, false);
    ASSERT_TRUE(world.StepUntil([&] { return quick.IsDone(); }, 30));
    quick.Result();
    // Taken before the second load, because that one uses Single mode and replaces Game. Checked
    // later, the scene would be absent in either case.
    const bool activeWhenQuickEnded = world.Scenes().GetSceneByName("Game") != nullptr;

    engine::Task<void> full = loader.LoadSceneAsync("Loading", engine::LoadSceneMode::Single, true);
    ASSERT_TRUE(world.StepUntil([&] { return full.IsDone(); }, 30));
    full.Result();
    EXPECT_FALSE(activeWhenQuickEnded)
        << "without waitFullLoading the task ends as soon as activation is allowed";
    EXPECT_NE(world.Scenes().GetSceneByName("Loading"), nullptr) << "with waitFullLoading the scene is there";
}

TEST_F(SceneLoaderTest, HeldOperationWaitsAtNinetyPercentUntilReleased) {
    auto task = loader.LoadSceneAsyncOperation(SceneType::Game, engine::LoadSceneMode::Additive);
    ASSERT_TRUE(world.StepUntil([&] { return task.IsDone(); }, 30));
    auto operation = task.Result();
    // The task is done as soon as it can hand over the operation, not when the scene is active.
    // Ten more frames show that progress stays at 0.9 until activation is allowed.
    world.Step(10);
    EXPECT_FLOAT_EQ(operation->Progress(), 0.9f);
    EXPECT_EQ(world.Scenes().GetSceneByName("Game"), nullptr);
    operation->SetAllowSceneActivation(true);
    world.Step(2);
    EXPECT_TRUE(operation->IsDone());
    EXPECT_NE(world.Scenes().GetSceneByName("Game"), nullptr);
}

TEST_F(SceneLoaderTest, UnknownScenesFailWithTheirName) {
    EXPECT_THROW(loader.LoadScene("Nowhere"), std::runtime_error);
    // The synchronous call throws at once, whereas this one returns a task that finishes as failed
    // and throws from Result.
    engine::Task<void> task = loader.LoadSceneAsync("Nowhere", engine::LoadSceneMode::Single, false);
    ASSERT_TRUE(world.StepUntil([&] { return task.IsDone(); }, 30));
    try {
        task.Result();
        FAIL() << "an unknown scene must fail the load";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Nowhere"), std::string::npos) << error.what();
    }
}

TEST_F(SceneLoaderTest, UnloadCompletesWhenTheSceneIsGone) {
    loader.LoadScene("Game");
    engine::Task<void> unload = loader.UnloadSceneAsync("Game");
    ASSERT_TRUE(world.StepUntil([&] { return unload.IsDone(); }, 30));
    unload.Result();
    EXPECT_EQ(world.Scenes().GetSceneByName("Game"), nullptr);
}

}  // namespace
