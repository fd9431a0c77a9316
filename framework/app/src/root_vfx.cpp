/*
 * Plays and stops a group of particle systems as one effect, with the root view forwarding to its
 * victory effect when that reference resolves.
 */
#include <fw/app/root_vfx.h>

namespace fw::app {

void EffectView::Play() {
    for (const auto& entry : effectView) {
        // An entry that resolves to null is skipped, and the rest still run.
        if (engine::ParticleSystem* system = entry.Get()) {
            system->Play();
        }
    }
}

void EffectView::Stop() {
    for (const auto& entry : effectView) {
        if (engine::ParticleSystem* system = entry.Get()) {
            system->Stop();
            system->Clear();
        }
    }
}

void RootVfxView::PlayVictoryEffect() {
    if (EffectView* effect = victoryEffectView.Get()) {
        effect->Play();
    }
}

void RootVfxView::StopVictoryEffect() {
    if (EffectView* effect = victoryEffectView.Get()) {
        effect->Stop();
    }
}

}  // namespace fw::app
