#pragma once
// The victory particle effect played when a level is completed.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/container.h>
#include <engine/di/scene_context.h>
#include <engine/render/particle_system.h>

#include <vector>

namespace fw::app {

// A set of particle systems played and stopped together. The systems are scene objects it refers to
// weakly: a level may destroy some of them, and those are then skipped.
class EffectView : public engine::Component {
  public:
    std::vector<engine::WeakRef<engine::ParticleSystem>> effectView;

    void Play();
    // Stops, then clears every system, in array order.
    void Stop();
};

// Refers to its effect weakly, like the effect to its systems: a destroyed effect plays nothing.
class RootVfxView : public engine::Component {
  public:
    engine::WeakRef<EffectView> victoryEffectView;

    void PlayVictoryEffect();
    void StopVictoryEffect();
};

// Single in the game scene; borrows the view found in the scene.
class RootVfxController {
  public:
    using Inject = engine::di::Ctor<RootVfxView&>;
    explicit RootVfxController(RootVfxView& view) : rootVFXView_(&view) {}

    void PlayVictoryEffect() { rootVFXView_->PlayVictoryEffect(); }
    void StopVictoryEffect() { rootVFXView_->StopVictoryEffect(); }

  private:
    RootVfxView* rootVFXView_;
};

}  // namespace fw::app
