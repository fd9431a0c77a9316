/*
 * Checks that level events fired on a hub reach its subscribers, and only while they are
 * subscribed. The first test resolves the hub from a container through two interfaces, subscribes
 * on one and fires on the other. The second fires at a listener that unsubscribes inside its own
 * callback.
 */
#include <fw/levels/game_events.h>

#include <engine/di/container.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace fw::levels;

// Appends a letter per event, so one string shows which events came, how often and in what order.
struct Listener final : IGameEventsListener {
    std::string heard;
    void LevelCompleted() override { heard += "C"; }
    void LevelFailed() override { heard += "F"; }
    void StageCompleted() override { heard += "S"; }
};

TEST(GameObservableTest, OneHubServesBothRolesSoFiredEventsReachListeners) {
    engine::di::Container container;
    BindGameObservable(container);
    container.Build();
    IGameEvents& events = container.Resolve<IGameEvents>();
    IGameObservable& observable = container.Resolve<IGameObservable>();
    // Both interfaces are cast back to the concrete hub before comparing addresses. Separate
    // instances per role would let events vanish unheard.
    EXPECT_EQ(static_cast<GameObservable*>(&events), &container.Resolve<GameObservable>());
    EXPECT_EQ(static_cast<GameObservable*>(&observable), &container.Resolve<GameObservable>());

    observable.FireCompleted();  // no listener yet: nothing happens and nothing is kept for later
    observable.FireStageCompleted();
    Listener screen;
    Listener other;
    events.SubscribeGameEvents(screen);
    events.SubscribeGameEvents(other);
    observable.FireStageCompleted();
    observable.FireCompleted();
    observable.FireFailed();
    EXPECT_EQ(screen.heard, "SCF");
    EXPECT_EQ(other.heard, "SCF");

    events.UnsubscribeGameEvents(screen);
    observable.FireCompleted();
    observable.FireStageCompleted();
    EXPECT_EQ(screen.heard, "SCF");
    EXPECT_EQ(other.heard, "SCFCS");
}

TEST(GameObservableTest, AListenerMayUnsubscribeWhileTheEventRuns) {
    GameObservable hub;
    struct SelfRemoving final : IGameEventsListener {
        GameObservable* hub = nullptr;
        int completed = 0;
        void LevelCompleted() override {
            ++completed;
            hub->UnsubscribeGameEvents(*this);
        }
        void LevelFailed() override {}
        void StageCompleted() override {}
    } listener;
    listener.hub = &hub;
    Listener after;
    hub.SubscribeGameEvents(listener);
    hub.SubscribeGameEvents(after);
    // The listener that removes itself was subscribed ahead of the other one, so its removal must
    // not make the first event skip its neighbour.
    hub.FireCompleted();
    hub.FireCompleted();
    EXPECT_EQ(listener.completed, 1);
    EXPECT_EQ(after.heard, "CC");
}

}  // namespace
