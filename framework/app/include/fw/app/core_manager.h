#pragma once
// Holder of the gameplay core: the game scene's state machine creates, initializes and steps it.

#include <fw/states/core_manager.h>

#include <engine/di/container.h>

namespace fw::app {

// The gameplay aggregate a game provides.
class ICoreGameplay {
  public:
    virtual ~ICoreGameplay() = default;
    virtual void CreateInstances() = 0;
    virtual void Init() = 0;
    virtual void Update() = 0;
};

// The role the game scene's state machine drives.
using ICoreManager = states::ICoreManager;

// Single in the game scene. Borrows the gameplay core, which its container owns.
class CoreManager final : public ICoreManager {
  public:
    using Inject = engine::di::Ctor<ICoreGameplay*>;
    explicit CoreManager(ICoreGameplay* gamePlay) : GamePlay(gamePlay) {}

    void CreateReferences() override {
        if (GamePlay != nullptr) {
            GamePlay->CreateInstances();
        }
    }
    void Initialize() override {
        isInitialize_ = true;
        if (GamePlay != nullptr) {
            GamePlay->Init();
        }
    }
    void Update() override {
        if (isInitialize_ && GamePlay != nullptr) {
            GamePlay->Update();
        }
    }
    bool IsInitialize() const { return isInitialize_; }

    ICoreGameplay* GamePlay;

  private:
    bool isInitialize_ = false;
};

}  // namespace fw::app
