#pragma once
// RunAudio: what the drill run sounds like. Each frame it applies the player's sound and music switches
// (the SettingsData record, mirrored into the sound and music services) to the mixer's buses, keeps the
// drill hum's loudness and pitch on the rig's speed and the music loop going, clicks when the fitted
// head changes or the win button is pressed, and plays the jingle when the win window opens. Where the
// framework's end windows close the levels (the campaign), the victory window plays the jingle, the
// restart window a short falling sting, and a press that closes either one clicks.
//
// It watches the scene's state rather than the controls' listeners, which the windows clear on every
// reset. Ownership: a component of the game scene; the mixer belongs to the Player's backend, the record
// and the services to the project container. Without a Player it stays quiet; without the record every
// switch reads on.

#include <fw/data/data_container.h>
#include <fw/settings/settings_services.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/scene_context.h>

#include <cstdint>

namespace engine {
class Player;
}
namespace fw::settings {
class SettingsData;
}
namespace fw::screens {
class RestartWindowView;
class VictoryWindowView;
}  // namespace fw::screens

namespace drill {

class DrillRotator;
class LevelInfoWindow;
class WinWindow;

class RunAudio final : public engine::Component, public engine::di::Injectable<RunAudio> {
  public:
    static constexpr std::size_t kHumSlot = 0;
    static constexpr std::size_t kMusicSlot = 1;
    static constexpr float kHumVolume = 0.35f;  // at full speed
    static constexpr float kMusicVolume = 0.12f;
    static constexpr float kClickVolume = 0.5f;
    static constexpr float kJingleVolume = 0.7f;
    static constexpr float kStingVolume = 0.55f;

    engine::Player* player = nullptr;
    fw::data::DataContainer* data = nullptr;
    fw::settings::ISoundService* soundService = nullptr;
    fw::settings::IMusicService* musicService = nullptr;
    using InjectFields =
        engine::di::Fields<engine::di::Optional(&RunAudio::player), engine::di::Optional(&RunAudio::data),
                           engine::di::Optional(&RunAudio::soundService),
                           engine::di::Optional(&RunAudio::musicService)>;

  protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

  private:
    engine::WeakRef<DrillRotator> rotator_;
    engine::WeakRef<WinWindow> win_;
    engine::WeakRef<LevelInfoWindow> runWindow_;
    engine::WeakRef<fw::screens::VictoryWindowView> victory_;
    engine::WeakRef<fw::screens::RestartWindowView> restart_;
    fw::settings::SettingsData* settings_ = nullptr;
    std::int32_t lastCounter_ = 0;
    bool winShown_ = false;
    bool runShown_ = false;
    bool victoryShown_ = false;
    bool restartShown_ = false;
};

}  // namespace drill
