/*
 * Checks that a RootVfxController copes with an effect that is taken apart between plays.
 * VictoryScene builds the view, the effect and its two bursts in the scene and keeps raw pointers
 * to them. The test plays and stops the effect three times: whole, with the left burst destroyed,
 * and with the effect object itself gone.
 */
#include <fw/app/root_vfx.h>

#include <engine/core/scene.h>
#include <engine/render/particle_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using engine::GameObject;
using engine::ParticleSystem;
using engine::Scene;

// A victory effect of two bursts; a level may destroy parts of it (or the whole effect) before the
// next victory plays it.
struct VictoryScene {
    fw::app::RootVfxView* view = nullptr;
    ParticleSystem* left = nullptr;
    ParticleSystem* right = nullptr;

    // The scene owns these objects. After a Destroy and a Step the matching pointer must not be
    // used again, which is why left is not read once its object has been destroyed.
    void Build(Scene& scene) {
        GameObject& root = scene.CreateGameObject("RootVfx");
        view = &root.AddComponent<fw::app::RootVfxView>();
        GameObject& effectObject = scene.CreateGameObject("VictoryEffect", &root.transform());
        auto& effect = effectObject.AddComponent<fw::app::EffectView>();
        left = &scene.CreateGameObject("Left", &effectObject.transform()).AddComponent<ParticleSystem>();
        right = &scene.CreateGameObject("Right", &effectObject.transform()).AddComponent<ParticleSystem>();
        effect.effectView = {left, right};
        view->victoryEffectView = &effect;
    }
};

TEST(RootVfx, DestroyedPartsOfTheEffectAreSkipped) {
    platform::headless::TestWorld world;
    VictoryScene victory;
    world.RegisterScene("Game", [&](Scene& scene) { victory.Build(scene); });
    world.LoadScene("Game");
    world.Step();
    fw::app::RootVfxController controller(*victory.view);

    controller.PlayVictoryEffect();
    EXPECT_TRUE(victory.left->IsPlaying());
    EXPECT_TRUE(victory.right->IsPlaying());
    controller.StopVictoryEffect();

    world.Scenes().Destroy(victory.left->gameObject());
    world.Step();
    controller.PlayVictoryEffect();
    EXPECT_TRUE(victory.right->IsPlaying()) << "the burst that is left still plays";
    controller.StopVictoryEffect();
    // No frame runs between the stop and this check, so stopping has to remove the live particles
    // at once, not let them fade out.
    EXPECT_EQ(victory.right->ParticleCount(), 0);

    // The parent of the right burst is the VictoryEffect object, so this removes the effect and
    // its remaining burst, while the root object with the view stays for the controller to use.
    world.Scenes().Destroy(victory.right->gameObject().transform().Parent()->gameObject());
    world.Step();
    controller.PlayVictoryEffect();  // the whole effect is gone: nothing to play, and no crash
    controller.StopVictoryEffect();
}

}  // namespace
