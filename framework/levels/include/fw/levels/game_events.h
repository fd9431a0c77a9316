#pragma once
// The game-event hub between the level controllers, which fire, and the screens, which listen.
//
// One GameObservable must serve both roles for events to arrive: BindGameObservable binds it single to
// IGameEvents, IGameObservable and itself in the container that holds the level controllers and the
// listening screens. Raising with no listener does nothing. Ownership: the container owns the hub; a
// listener stays subscribed until it unsubscribes, so it must do so (in its dispose hook) before it dies.
// Only the hub raises its signals (through IGameObservable); others connect through the sinks.

#include <engine/di/container.h>
#include <engine/signal.h>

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
        OnLevelCompleted().ConnectExplicit([&listener] { listener.LevelCompleted(); }, &listener);
        OnLevelFailed().ConnectExplicit([&listener] { listener.LevelFailed(); }, &listener);
        OnStageCompleted().ConnectExplicit([&listener] { listener.StageCompleted(); }, &listener);
    }
    void UnsubscribeGameEvents(IGameEventsListener& listener) override {
        OnLevelCompleted().DisconnectOwner(&listener);
        OnLevelFailed().DisconnectOwner(&listener);
        OnStageCompleted().DisconnectOwner(&listener);
    }

    void FireCompleted() override { levelCompleted_.Raise(); }
    void FireFailed() override { levelFailed_.Raise(); }
    void FireStageCompleted() override { stageCompleted_.Raise(); }

    engine::Sink<> OnLevelCompleted() const { return levelCompleted_; }
    engine::Sink<> OnLevelFailed() const { return levelFailed_; }
    engine::Sink<> OnStageCompleted() const { return stageCompleted_; }

  private:
    engine::Signal<> levelCompleted_;
    engine::Signal<> levelFailed_;
    engine::Signal<> stageCompleted_;
};

// Binds one GameObservable single to IGameEvents, IGameObservable and itself.
inline void BindGameObservable(engine::di::Container& container) {
    container.Bind<IGameEvents, IGameObservable>().To<GameObservable>().AndSelf().AsSingle();
}

}  // namespace fw::levels
