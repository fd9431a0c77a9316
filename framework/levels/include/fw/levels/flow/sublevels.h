#pragma once
// Levels made of stages played one after another, each stage a template instantiated when it starts.
// Winning a stage fires the stage-completed game event and loads the next; winning the last wins the
// level; losing any loses it. Restart goes back to the first stage; restore replays the current one.
// Stage number, count and the stage-bar flag live in the level progress for this run only.
//
// Victory() and Loose() without a running level do nothing, as for every other level kind.

#include <fw/levels/flow/level_kinds.h>

#include <string>
#include <vector>

namespace fw::levels {

struct SublevelConfig : AbstractLevelConfig {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.SublevelConfig";
    // Template names, one per stage, in order; an empty name is a missing stage.
    std::vector<std::string> levelPrefabs;

    template <class V>
    void Fields(V& v) {
        AbstractLevelConfig::Fields(v);
        v("levelPrefabs", levelPrefabs);
    }
    std::vector<std::string> CleanPrefabs() const;
    int StageCount() const { return static_cast<int>(CleanPrefabs().size()); }
    // Clamped to the stages there are.
    std::string GetStage(int stage) const;
};

struct SublevelContainer : AbstractLevelContainer<SublevelConfig> {
    static constexpr std::string_view kTypeName = "Core.LevelSystem.SublevelContainer";
    bool IsConfigEmpty(const ConfigPtr& config) const override { return config == nullptr || config->StageCount() == 0; }
};

class SublevelGenerator : public AbstractGenerator<SublevelContainer, SublevelConfig> {
  public:
    using Inject = engine::di::Ctor<std::shared_ptr<SublevelContainer>, ILevelProgressSaveable&, app::IPrefabFactory&,
                                    app::Resources&>;
    SublevelGenerator(std::shared_ptr<SublevelContainer> container, ILevelProgressSaveable& progress,
                      app::IPrefabFactory& objectFactory, app::Resources& resources)
        : AbstractGenerator(std::move(container), progress), objectFactory_(&objectFactory), resources_(&resources) {}

    // The base choice, kept; the stage count set, the stage back to 0 and the stage bar shown.
    std::shared_ptr<SublevelConfig> GenerateConfig() override;
    void NextLevel() override;
    // False when the last stage was played; otherwise the next stage.
    bool IncreaseStage();
    AbstractLevelView& GenerateSublevel();
    engine::Task<void> Unload() override;
    const std::shared_ptr<SublevelConfig>& LoadedConfig() const { return loadedConfig_; }

  private:
    app::IPrefabFactory* objectFactory_;
    app::Resources* resources_;
    engine::WeakRef<AbstractLevelView> loadedLevel_;
    std::shared_ptr<SublevelConfig> loadedConfig_;
};

class SublevelController final : public AbstractLevelController {
  public:
    using Inject = engine::di::Ctor<IGameObservable&, analytics::GameAnalytics&, SublevelGenerator&>;
    SublevelController(IGameObservable& observable, analytics::GameAnalytics& analytics, SublevelGenerator& generator)
        : AbstractLevelController(observable, analytics), levelGenerator_(&generator) {}

    void Initialize() override;
    engine::Task<void> LoadLevel() override;
    engine::Task<void> LoadNextLevel() override;
    engine::Task<void> RestartLevel() override;
    engine::Task<void> RestoreLevel() override;
    void StartLevel() override;
    // Declares the running stage won.
    void Victory() override;

    AbstractLevelView* CurrentSublevel() const { return currentSublevel_.Get(); }

  private:
    engine::Task<void> StartSubLevel();
    engine::Task<void> StopSubLevel();
    void OnSubLevelCompleted();
    void OnSubLevelFailed();
    static engine::Task<void> SubLevelCompletedFlow(SublevelController* self);
    static engine::Task<void> LoadStage(SublevelController* self);
    static engine::Task<void> StartFlow(SublevelController* self);
    static engine::Task<void> NextLevelFlow(SublevelController* self);

    SublevelGenerator* levelGenerator_;
    engine::WeakRef<AbstractLevelView> currentSublevel_;
    engine::ScopedConnection completedConnection_;
    engine::ScopedConnection failedConnection_;
};

class SublevelLogicInstaller final : public engine::di::Installer {
  public:
    explicit SublevelLogicInstaller(std::shared_ptr<SublevelContainer> container) : container_(std::move(container)) {}
    void InstallBindings(engine::di::Container& container) override;

  private:
    std::shared_ptr<SublevelContainer> container_;
};

}  // namespace fw::levels
