#pragma once
// The hooks where sound effects, music and haptic feedback are switched on or off. The settings
// controller applies the saved switches once at start and again whenever the player flips one.
//
// Each service only keeps the state it was last given; the audio and haptics layers read IsEnabled()
// before they play. Ownership: bound single in the project-wide container, which owns them.

#include <fw/data/data_container.h>

#include <engine/di/container.h>

namespace fw::settings {

class ISoundService {
  public:
    virtual ~ISoundService() = default;
    virtual void SetState(bool state) = 0;
    virtual bool IsEnabled() const = 0;
};

class IMusicService {
  public:
    virtual ~IMusicService() = default;
    virtual void SetState(bool state) = 0;
    virtual bool IsEnabled() const = 0;
};

class IHapticService {
  public:
    virtual ~IHapticService() = default;
    virtual void SetState(bool state) = 0;
    virtual bool IsEnabled() const = 0;
};

class SoundService final : public ISoundService {
  public:
    void SetState(bool state) override { enabled_ = state; }
    bool IsEnabled() const override { return enabled_; }

  private:
    bool enabled_ = true;
};

class MusicService final : public IMusicService {
  public:
    void SetState(bool state) override { enabled_ = state; }
    bool IsEnabled() const override { return enabled_; }

  private:
    bool enabled_ = true;
};

class HapticService final : public IHapticService {
  public:
    void SetState(bool state) override { enabled_ = state; }
    bool IsEnabled() const override { return enabled_; }

  private:
    bool enabled_ = true;
};

// The project-wide installer's two settings steps, in the order it makes them:
// RegisterSettingsData resolves the DataContainer now and registers a fresh SettingsData (loaded at
// once); BindSettingsServices binds ISoundService, IMusicService and IHapticService single each.
void RegisterSettingsData(engine::di::Container& container);
void BindSettingsServices(engine::di::Container& container);

}  // namespace fw::settings
