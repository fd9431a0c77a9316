#include <fw/app/root_vfx.h>

namespace fw::app {

void EffectView::Play() {
    for (engine::ParticleSystem* system : effectView) {
        if (system != nullptr) {
            system->Play();
        }
    }
}

void EffectView::Stop() {
    for (engine::ParticleSystem* system : effectView) {
        if (system != nullptr) {
            system->Stop();
            system->Clear();
        }
    }
}

void RootVfxView::PlayVictoryEffect() {
    if (victoryEffectView != nullptr) {
        victoryEffectView->Play();
    }
}

void RootVfxView::StopVictoryEffect() {
    if (victoryEffectView != nullptr) {
        victoryEffectView->Stop();
    }
}

}  // namespace fw::app
