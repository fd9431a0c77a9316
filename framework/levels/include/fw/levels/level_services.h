#pragma once
// The level system's start-up services and its installer.
//
// LevelCompletionChecker pays, once, a level reward left pending when the application closed between
// winning a level and the victory flow: at initialize, when the progress says the last level was
// completed and holds a reward, it adds the reward's Count of its ItemId to the profile (the Multiplier
// is not applied here) and advances the level, which clears the completed flag. A completed level without
// reward data is left as it is.
//
// GameLevelCounterProvider reads, at every call, the level the level system keeps (levels completed) for
// the rate-us rules; the profile record's Level is written by nothing but demos.
//
// Ownership: both are bound single; they refer to services and records owned by the project container.

#include <fw/data/data_container.h>
#include <fw/levels/level_progress.h>
#include <fw/profile/user_profile_model.h>

#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/di/roles.h>

namespace fw::levels {

class LevelCompletionChecker final : public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&, ILevelProgressSaveable&>;
    LevelCompletionChecker(profile::BaseUserProfileModel& userProfile, ILevelProgressSaveable& levelProgress)
        : userProfile_(&userProfile), levelProgress_(&levelProgress) {}

    void Initialize() override;

  private:
    profile::BaseUserProfileModel* userProfile_;
    ILevelProgressSaveable* levelProgress_;
};

class GameLevelCounterProvider {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&>;
    explicit GameLevelCounterProvider(data::DataContainer& dataContainer) : dataContainer_(&dataContainer) {}

    // The progress record's level: 0 before the first win, n after n won levels.
    int GetCurrentLevel() const;

  private:
    data::DataContainer* dataContainer_;
};

// Resolves the DataContainer and registers a fresh LevelProgressData (so a save-system installer must
// have run before), then binds LevelProgressDataProvider to ILevelProgressSaveable only and
// LevelCompletionChecker to its initializable role and itself, all single. The checker needs a
// BaseUserProfileModel (UserProfileInstaller) in this or a parent container.
class LevelSystemInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

}  // namespace fw::levels
