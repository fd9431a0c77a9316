#include <drill/run_audio.h>

#include <drill/art/sounds.h>
#include <drill/drill_model.h>
#include <drill/run_windows.h>

#include <fw/data/data_container.h>
#include <fw/screens/end_windows.h>
#include <fw/settings/settings_data.h>
#include <fw/settings/settings_services.h>

#include <engine/core/backend.h>
#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/log.h>
#include <engine/ui/selectable.h>

#include <algorithm>
#include <stdexcept>

namespace drill {

namespace {

bool Shown(const engine::Component* view) {
    return view != nullptr && view->gameObject().ActiveInHierarchy();
}

}  // namespace

void RunAudio::Awake() {
    // The clips are made while the scene is built, so the run's first frame does not synthesise them.
    (void)art::SoundKit::Shared();
}

void RunAudio::Start() {
    engine::Scene& scene = gameObject().GetScene();
    if (DrillContainer* rig = scene.FindFirstObjectOfType<DrillContainer>(true)) {
        rotator_ = rig->Rotator();
        lastCounter_ = rig->Rotator() != nullptr ? rig->Rotator()->Counter() : 0;
    }
    win_ = scene.FindFirstObjectOfType<WinWindow>(true);
    runWindow_ = scene.FindFirstObjectOfType<LevelInfoWindow>(true);
    // The campaign ends its levels in the framework's windows instead of the win window; they are built
    // with the scene's container, before any Start.
    victory_ = scene.FindFirstObjectOfType<fw::screens::VictoryWindowView>(true);
    restart_ = scene.FindFirstObjectOfType<fw::screens::RestartWindowView>(true);
    if (data != nullptr) {
        try {
            settings_ = &data->GetData<fw::settings::SettingsData>();
        } catch (const std::logic_error&) {
            engine::log::Error("RunAudio: no SettingsData record is registered; sound and music stay on");
        }
    }
}

void RunAudio::Update() {
    if (player == nullptr) {
        return;
    }
    engine::AudioMixer& mixer = player->GetBackend().Audio();
    const art::SoundKit& sounds = art::SoundKit::Shared();

    // The record is the switches' truth: read every frame, so a flip is heard at once, and saved, so it
    // holds after a restart.
    const bool soundOn = settings_ == nullptr || settings_->SoundEnabled();
    const bool musicOn = settings_ == nullptr || settings_->MusicEnabled();
    if (soundService != nullptr) {
        soundService->SetState(soundOn);
    }
    if (musicService != nullptr) {
        musicService->SetState(musicOn);
    }
    mixer.SetBusEnabled(engine::AudioBus::Effects, soundOn);
    mixer.SetBusEnabled(engine::AudioBus::Music, musicOn);

    const DrillRotator* rotator = rotator_.Get();
    const float speed = rotator != nullptr ? std::clamp(rotator->Speed(), 0.0f, 1.0f) : 0.0f;
    mixer.SetLoop(kHumSlot, sounds.hum, engine::AudioBus::Effects, kHumVolume * speed, 0.7f + 0.6f * speed);
    mixer.SetLoop(kMusicSlot, sounds.music, engine::AudioBus::Music, kMusicVolume);

    if (rotator != nullptr && rotator->Counter() != lastCounter_) {
        lastCounter_ = rotator->Counter();
        mixer.Play(sounds.click, engine::AudioBus::Effects, kClickVolume);
    }
    const WinWindow* win = win_.Get();
    const LevelInfoWindow* run = runWindow_.Get();
    const bool winShown = win != nullptr && win->gameObject().ActiveSelf();
    const bool runShown = run != nullptr && run->gameObject().ActiveSelf();
    if (winShown && !winShown_) {
        mixer.Play(sounds.jingle, engine::AudioBus::Effects, kJingleVolume);
    }
    // The win button's press opens the next run while the win window fades out.
    if (runShown && !runShown_ && winShown_) {
        mixer.Play(sounds.click, engine::AudioBus::Effects, kClickVolume);
    }
    winShown_ = winShown;
    runShown_ = runShown;

    // The end windows hide only on a press (pay and go on, restart, continue), so their closing is the
    // press's click.
    const bool victoryShown = Shown(victory_.Get());
    const bool restartShown = Shown(restart_.Get());
    if (victoryShown && !victoryShown_) {
        mixer.Play(sounds.jingle, engine::AudioBus::Effects, kJingleVolume);
    }
    if (restartShown && !restartShown_) {
        mixer.Play(sounds.sting, engine::AudioBus::Effects, kStingVolume);
    }
    if ((victoryShown_ && !victoryShown) || (restartShown_ && !restartShown)) {
        mixer.Play(sounds.click, engine::AudioBus::Effects, kClickVolume);
    }
    victoryShown_ = victoryShown;
    restartShown_ = restartShown;
}

void RunAudio::OnDisable() {
    if (player == nullptr) {
        return;
    }
    // The hum and the music end with the scene.
    engine::AudioMixer& mixer = player->GetBackend().Audio();
    mixer.SetLoop(kHumSlot, nullptr, engine::AudioBus::Effects, 0.0f);
    mixer.SetLoop(kMusicSlot, nullptr, engine::AudioBus::Music, 0.0f);
}

}  // namespace drill
