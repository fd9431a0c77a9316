/*
 * Grants the reward of a completed level at initialization and then advances the level number,
 * with the bindings and the saved data this needs.
 */
#include <fw/levels/level_services.h>

#include <fw/profile/user_records.h>

namespace fw::levels {

void LevelCompletionChecker::Initialize() {
    const std::shared_ptr<LevelRewardData>& reward = levelProgress_->RewardData();
    // Without reward data the level number does not advance either, even if the last level was
    // completed.
    if (!levelProgress_->LastLevelCompleted() || reward == nullptr) {
        return;
    }
    userProfile_->AddItem(reward->ItemId, static_cast<double>(reward->Count));
    levelProgress_->IncreaseLevel();
}

int GameLevelCounterProvider::GetCurrentLevel() const {
    return dataContainer_->GetData<LevelProgressData>().Level();
}

void LevelSystemInstaller::InstallBindings(engine::di::Container& container) {
    // Registers the data type that GameLevelCounterProvider reads.
    container.Resolve<data::DataContainer>().RegisterSaveable<LevelProgressData>();
    container.Bind<ILevelProgressSaveable>().To<LevelProgressDataProvider>().AsSingle();
    container.Bind<engine::di::IInitializable>().To<LevelCompletionChecker>().AndSelf().AsSingle();
}

}  // namespace fw::levels
