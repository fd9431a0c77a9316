#pragma once
// The game-event hub between the level controllers, which fire, and the screens, which listen.
//
// One GameObservable must serve both roles for events to arrive: BindGameObservable binds it single to
// IGameEvents, IGameObservable and itself in the container that holds the level controllers and the
// listening screens. Raising with no listener does nothing. Ownership: the container owns the hub; a
// listener stays subscribed until it unsubscribes, so it must do so (in its dispose hook) before it dies.

#include <engine/di/container.h>
#include <engine/event.h>

namespace fw::levels {

class IGameEventsListener {
  public:
    virtual ~IGameEventsListener() = default;
    virtual void LevelCompleted() = 0;
    virtual void LevelFailed() = 0;
    virtual void StageCompleted() = 0;
};

class IGameEvents {
  public:
    virtual ~IGameEvents() = default;
    // Adds the listener's three handlers.
    virtual void SubscribeGameEvents(IGameEventsListener& listener) = 0;
    // Removes every handler the listener added.
    virtual void UnsubscribeGameEvents(IGameEventsListener& listener) = 0;
};

class IGameObservable {
  public:
    virtual ~IGameObservable() = default;
    virtual void FireCompleted() = 0;
    virtual void FireFailed() = 0;
    virtual void FireStageCompleted() = 0;
};

class GameObservable final : public IGameEvents, public IGameObservable {
  public:
    void SubscribeGameEvents(IGameEventsListener& listener) override {
        // The listener is the owner token, so unsubscribing needs no stored connections.
        OnLevelCompleted.Add([&listener] { listener.LevelCompleted(); }, &listener);
        OnLevelFailed.Add([&listener] { listener.LevelFailed(); }, &listener);
        OnStageCompleted.Add([&listener] { listener.StageCompleted(); }, &listener);
    }
    void UnsubscribeGameEvents(IGameEventsListener& listener) override {
        OnLevelCompleted.RemoveOwner(&listener);
        OnLevelFailed.RemoveOwner(&listener);
        OnStageCompleted.RemoveOwner(&listener);
    }

    void FireCompleted() override { OnLevelCompleted.Raise(); }
    void FireFailed() override { OnLevelFailed.Raise(); }
    void FireStageCompleted() override { OnStageCompleted.Raise(); }

    engine::Event<> OnLevelCompleted;
    engine::Event<> OnLevelFailed;
    engine::Event<> OnStageCompleted;
};

// Binds one GameObservable single to IGameEvents, IGameObservable and itself.
inline void BindGameObservable(engine::di::Container& container) {
    container.Bind<IGameEvents, IGameObservable>().To<GameObservable>().AndSelf().AsSingle();
}

}  // namespace fw::levels
