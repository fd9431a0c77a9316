#pragma once
// The level flow: a controller loads one level at a time, starts it, waits until it is won or lost and
// reports the result to analytics and the game-event hub; a generator chooses the level configuration by
// the debug / default / loop / random rules and records the choice in the level progress.
//
// Choices worth knowing:
// - The recorded reward is a copy of the configuration's, so paying it (with its multiplier) never changes
//   the configuration a later replay reads.
// - The default rule wraps a negative level number into the list, and an empty list is an error with its
//   own message, not an out-of-range read.
// - A level that fails to load at start is logged with the reason; the flow keeps running.
//
// Threads: main thread only; asynchronous steps resume on the main thread.

#include <fw/analytics/game_analytics.h>
#include <fw/levels/game_events.h>
#include <fw/levels/level_config.h>
#include <fw/levels/level_progress.h>

#include <engine/core/component.h>
#include <engine/di/roles.h>
#include <engine/services/random.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fw::levels {

// ---- roles ------------------------------------------------------------------------------------------------

class IGameStartable {
  public:
    virtual ~IGameStartable() = default;
    virtual void StartLevel() = 0;
};
class IGameLoadable {
  public:
    virtual ~IGameLoadable() = default;
    virtual engine::Task<void> LoadNextLevel() = 0;
};
class IGameRestartable {
  public:
    virtual ~IGameRestartable() = default;
    virtual engine::Task<void> RestartLevel() = 0;
};
class IGameRestorable {
  public:
    virtual ~IGameRestorable() = default;
    virtual engine::Task<void> RestoreLevel() = 0;
};
class ILevelController : public IGameStartable,
                         public IGameLoadable,
                         public IGameRestartable,
                         public IGameRestorable {};
class ITestLevelControl {
  public:
    virtual ~ITestLevelControl() = default;
    virtual void Victory() = 0;
    virtual void Loose() = 0;
};

// "Excluded level configs contains all defined levels", and the other ways a level list gives nothing.
class LevelGenerationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ---- the controller ---------------------------------------------------------------------------------------

class AbstractLevelController : public ILevelController,
                                public ITestLevelControl,
                                public engine::di::IInitializable,
                                public engine::di::IDisposable {
  public:
    AbstractLevelController(IGameObservable& gameObservable, analytics::GameAnalytics& gameAnalytics)
        : gameObservable_(&gameObservable), gameAnalytics_(&gameAnalytics) {}

    // Loads the first level; a failure is logged with its reason.
    void Initialize() override;
    // Cancels the pending result.
    void Dispose() override;

    void StartLevel() override;
    engine::Task<bool> AwaitLevelResult();
    engine::Task<void> RestartLevel() override;
    engine::Task<void> RestoreLevel() override;
    void Victory() override;
    void Loose() override;

    virtual engine::Task<void> LoadLevel() = 0;
    bool HasPendingResult() const {
        return levelCompletionResult_.has_value() && !levelCompletionResult_->IsCompleted();
    }

  protected:
    // The base start: a new pending result, then the analytics start.
    void BeginLevel();
    // Analytics and the game event for a finished level.
    void LevelCompleted(bool result);
    bool CompletePending(bool result);

    IGameObservable* gameObservable_;
    analytics::GameAnalytics* gameAnalytics_;
    std::optional<engine::TaskCompletionSource<bool>> levelCompletionResult_;

  private:
    static engine::Task<void> LoadLevelLogged(AbstractLevelController* self);
};

// A level's presentation in the scene. Raise the two events through SetLevelCompleted/SetLevelFailed.
class AbstractLevelView : public engine::Component {
  public:
    virtual engine::Task<void> StartLevel() = 0;
    virtual engine::Task<void> StopLevel() = 0;
    virtual engine::Task<void> RestartLevel() { return engine::CompletedTask(); }
    virtual engine::Task<void> RestoreLevel() { return engine::CompletedTask(); }
    // Destroys the view's object.
    engine::Task<void> Unload();

    void SetLevelCompleted() { levelCompleted_.Raise(); }
    void SetLevelFailed() { levelFailed_.Raise(); }
    engine::Sink<> LevelCompleted() { return levelCompleted_; }
    engine::Sink<> LevelFailed() { return levelFailed_; }

  private:
    engine::Signal<> levelCompleted_;
    engine::Signal<> levelFailed_;
};

// ---- choosing a level
// ---------------------------------------------------------------------------------------

template <class TConfig>
class IGenerationBehaviour {
  public:
    virtual ~IGenerationBehaviour() = default;
    virtual std::shared_ptr<TConfig> Generate() = 0;
};

namespace detail {

inline void Record(ILevelProgressSaveable& progress, const AbstractLevelConfig& config, bool withId) {
    if (withId) {
        progress.SaveLevelId(config.LevelId());
    }
    progress.SetLevelRewardData(std::make_shared<LevelRewardData>(config.RewardData()));
}

// An exclusion names a level by being it or by carrying its id: a level list read from a file holds its
// own copies, never the very entries of the list.
template <class TConfig>
void RemoveExcluded(std::vector<std::shared_ptr<TConfig>>& levels,
                    const std::vector<std::shared_ptr<TConfig>>& excluded) {
    for (const auto& exclude : excluded) {
        if (exclude == nullptr) {
            continue;
        }
        auto it = std::find_if(levels.begin(), levels.end(), [&](const std::shared_ptr<TConfig>& level) {
            return level == exclude ||
                   (!exclude->LevelId().empty() && level->LevelId() == exclude->LevelId());
        });
        if (it != levels.end()) {
            levels.erase(it);
        }
    }
    if (levels.empty()) {
        throw LevelGenerationError("Excluded level configs contains all defined levels");
    }
}

inline std::size_t Wrap(int level, std::size_t count) {
    const auto n = static_cast<long long>(count);
    return static_cast<std::size_t>(((static_cast<long long>(level) % n) + n) % n);
}

// The entry the level number falls on, recorded as played (its id, no reload, its reward).
template <class TConfig>
std::shared_ptr<TConfig> TakeInOrder(const std::vector<std::shared_ptr<TConfig>>& levels,
                                     ILevelProgressSaveable& progress) {
    auto level = levels[Wrap(progress.Level(), levels.size())];
    progress.SaveLevelId(level->LevelId());
    progress.SaveLoadLastLevel(false);
    Record(progress, *level, false);
    return level;
}

}  // namespace detail

template <class TContainer, class TConfig>
class DebugGenerationBehaviour final : public IGenerationBehaviour<TConfig> {
  public:
    DebugGenerationBehaviour(const TContainer& container, ILevelProgressSaveable& progress)
        : container_(&container), progress_(&progress) {}
    std::shared_ptr<TConfig> Generate() override {
        const auto& level = container_->DebugLevel();
        if (level) {
            detail::Record(*progress_, *level, false);
        }
        return level;
    }

  private:
    const TContainer* container_;
    ILevelProgressSaveable* progress_;
};

template <class TContainer, class TConfig>
class DefaultGenerationBehaviour final : public IGenerationBehaviour<TConfig> {
  public:
    DefaultGenerationBehaviour(const TContainer& container, ILevelProgressSaveable& progress)
        : container_(&container), progress_(&progress) {}
    std::shared_ptr<TConfig> Generate() override {
        const auto levels = container_->CleanLevels();
        if (levels.empty()) {
            throw LevelGenerationError("The level container has no levels");
        }
        return detail::TakeInOrder(levels, *progress_);
    }

  private:
    const TContainer* container_;
    ILevelProgressSaveable* progress_;
};

template <class TContainer, class TConfig>
class LoopGenerationBehaviour final : public IGenerationBehaviour<TConfig> {
  public:
    LoopGenerationBehaviour(const TContainer& container, ILevelProgressSaveable& progress)
        : container_(&container), progress_(&progress) {}
    std::shared_ptr<TConfig> Generate() override {
        auto levels = container_->CleanLevels();
        detail::RemoveExcluded(levels, container_->ExcludeForRandom());
        return detail::TakeInOrder(levels, *progress_);
    }

  private:
    const TContainer* container_;
    ILevelProgressSaveable* progress_;
};

template <class TContainer, class TConfig>
class RandomGenerationBehaviour final : public IGenerationBehaviour<TConfig> {
  public:
    RandomGenerationBehaviour(const TContainer& container, ILevelProgressSaveable& progress,
                              engine::Random& random)
        : container_(&container), progress_(&progress), random_(&random) {}
    std::shared_ptr<TConfig> Generate() override {
        auto levels = container_->CleanLevels();
        if (progress_->LoadLastLevel()) {
            // An unfinished random level is replayed after a restart.
            for (const auto& level : levels) {
                if (level->LevelId() == progress_->LevelId()) {
                    return level;
                }
            }
        }
        detail::RemoveExcluded(levels, container_->ExcludeForRandom());
        if (levels.size() != 1) {
            auto last = std::find_if(levels.begin(), levels.end(), [&](const auto& level) {
                return level->LevelId() == progress_->LevelId();
            });
            if (last != levels.end()) {
                levels.erase(last);
            }
        }
        auto level = levels[static_cast<std::size_t>(random_->Range(0, static_cast<int>(levels.size())))];
        progress_->SaveLoadLastLevel(true);
        progress_->SaveLevelId(level->LevelId());
        detail::Record(*progress_, *level, false);
        return level;
    }

  private:
    const TContainer* container_;
    ILevelProgressSaveable* progress_;
    engine::Random* random_;
};

template <class TContainer, class TConfig>
class GenerationBehaviourFactory {
  public:
    GenerationBehaviourFactory(const TContainer& container, ILevelProgressSaveable& progress,
                               engine::Random& random)
        : container_(&container), progress_(&progress), random_(&random) {}
    std::unique_ptr<IGenerationBehaviour<TConfig>> CreateDefault() const {
        return std::make_unique<DefaultGenerationBehaviour<TContainer, TConfig>>(*container_, *progress_);
    }
    std::unique_ptr<IGenerationBehaviour<TConfig>> CreateRandom() const {
        return std::make_unique<RandomGenerationBehaviour<TContainer, TConfig>>(*container_, *progress_,
                                                                                *random_);
    }
    std::unique_ptr<IGenerationBehaviour<TConfig>> CreateLoop() const {
        return std::make_unique<LoopGenerationBehaviour<TContainer, TConfig>>(*container_, *progress_);
    }
    std::unique_ptr<IGenerationBehaviour<TConfig>> CreateDebug() const {
        return std::make_unique<DebugGenerationBehaviour<TContainer, TConfig>>(*container_, *progress_);
    }

  private:
    const TContainer* container_;
    ILevelProgressSaveable* progress_;
    engine::Random* random_;
};

template <class TContainer, class TConfig>
class AbstractGenerator {
  public:
    AbstractGenerator(std::shared_ptr<const TContainer> container, ILevelProgressSaveable& progressSaveable,
                      std::uint32_t seed = 0)
        : container_(std::move(container)),
          progressSaveable_(&progressSaveable),
          random_(seed),
          generationBehaviourFactory_(*container_, progressSaveable, random_) {}
    virtual ~AbstractGenerator() = default;

    // Debug when the container asks for it; past the list the random or loop rule; otherwise the default.
    virtual std::shared_ptr<TConfig> GenerateConfig() {
        std::unique_ptr<IGenerationBehaviour<TConfig>> behaviour;
        const int level = progressSaveable_->Level();
        if (container_->LoadDebug()) {
            behaviour = generationBehaviourFactory_.CreateDebug();
        } else if (container_->LevelsCount() == 0) {
            throw LevelGenerationError("The level container has no levels");
        } else if (level >= static_cast<int>(container_->LevelsCount())) {
            behaviour = container_->LevelGenerationType() == LevelGenerationType::Random
                            ? generationBehaviourFactory_.CreateRandom()
                            : generationBehaviourFactory_.CreateLoop();
        } else {
            behaviour = generationBehaviourFactory_.CreateDefault();
        }
        return behaviour->Generate();
    }
    virtual void NextLevel() { progressSaveable_->IncreaseLevel(); }
    void Complete() {
        progressSaveable_->SetLevelCompleted(true);
        progressSaveable_->SaveLoadLastLevel(false);
    }
    virtual engine::Task<void> Unload() { return engine::CompletedTask(); }

    const TContainer& Container() const { return *container_; }
    ILevelProgressSaveable& Progress() const { return *progressSaveable_; }

  protected:
    std::shared_ptr<const TContainer> container_;
    ILevelProgressSaveable* progressSaveable_;
    engine::Random random_;
    GenerationBehaviourFactory<TContainer, TConfig> generationBehaviourFactory_;
};

}  // namespace fw::levels
