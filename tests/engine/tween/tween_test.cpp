/*
 * Drives a TweenManager by hand, without a world or scene: a test starts tweens, calls Update with
 * chosen deltas and checks what the setters wrote. Handles returned at the start configure,
 * complete or kill a tween, and must turn inert once it has ended. Tweens step in the order they
 * were started, which the tests with callbacks acting on other tweens depend on. Much of the
 * coverage is re-entrancy, with callbacks that start, kill, complete or update tweens while an
 * Update is in progress.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tween/tween.h"

namespace engine {
namespace {

class TweenTest : public ::testing::Test {
  protected:
    TweenManager tweens;
    float value = 0.0f;
    int completions = 0;

    // The setter captures the fixture and writes the one shared value field, so two such tweens
    // running at once would overwrite each other.
    TweenHandle FloatTween(float from, float to, float duration) {
        return tweens.Value(from, to, duration, [this](float v) { value = v; });
    }
    void Step(int frames, float dt) {
        for (int i = 0; i < frames; ++i) {
            tweens.Update(dt);
        }
    }
};

TEST_F(TweenTest, RunsWithTheDefaultEaseAndCompletesOnceWithTheEndValue) {
    TweenHandle h = FloatTween(0.0f, 10.0f, 1.0f).OnComplete([this] { ++completions; });
    EXPECT_EQ(h.GetEase(), Ease::OutQuad);
    EXPECT_TRUE(h.IsActive());
    tweens.Update(0.5f);
    // Out-quad gives 1 - (1 - 0.5)^2 = 0.75, and 0.75 * 10 = 7.5.
    EXPECT_FLOAT_EQ(value, 7.5f);  // out-quad at half time
    EXPECT_EQ(completions, 0);
    tweens.Update(0.6f);  // overshooting frame lands exactly on the end
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(h.IsActive());
    // A marker outside the tween's range of 0 to 10, so any late write would show.
    value = -1.0f;
    Step(3, 0.5f);
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(value, -1.0f);  // a finished tween writes nothing more
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, EaseAndVectorAndColorValuesInterpolateComponentwise) {
    Vector3 v3;
    Color c;
    Vector2 v2;
    tweens.Value(Vector3{0, 0, 0}, Vector3{2, 4, -8}, 2.0f, [&](Vector3 v) { v3 = v; }).SetEase(Ease::Linear);
    tweens.Value(Color{0, 0, 0, 0}, Color{1, 0.5f, 0.25f, 1}, 2.0f, [&](Color x) { c = x; })
        .SetEase(Ease::Linear);
    // In-quad at half time is 0.25, so x is 1 + 2 * 0.25 = 1.5 and y is 1 + 4 * 0.25 = 2.
    tweens.Value(Vector2{1, 1}, Vector2{3, 5}, 2.0f, [&](Vector2 v) { v2 = v; }).SetEase(Ease::InQuad);
    tweens.Update(1.0f);
    // Exact comparison works because these inputs and results are halves, quarters and eighths,
    // which floats represent exactly.
    EXPECT_EQ(v3, (Vector3{1, 2, -4}));
    EXPECT_EQ(c, (Color{0.5f, 0.25f, 0.125f, 0.5f}));
    EXPECT_EQ(v2, (Vector2{1.5f, 2.0f}));
}

// Small callables are kept inside the tween, larger or stateful ones and std::functions are not; all
// three must see the same values.
TEST_F(TweenTest, SettersKeptInlineOrAsFunctionsSeeTheSameValues) {
    std::vector<float> small, large, function;
    std::vector<Vector3> vectors;
    const double padding[2] = {1, 2};  // makes the closure too big to keep inline
    tweens.Value(0.0f, 4.0f, 1.0f, [&small](float v) { small.push_back(v); });
    // padding[0] - 1 is 0, so the padding enlarges the closure without changing the recorded
    // values.
    tweens.Value(0.0f, 4.0f, 1.0f,
                 [&large, padding](float v) { large.push_back(v + static_cast<float>(padding[0] - 1)); });
    tweens.Value(0.0f, 4.0f, 1.0f,
                 TweenManager::FloatSetter([&function](float v) { function.push_back(v); }));
    tweens.Value(Vector3{0, 0, 0}, Vector3{4, 8, 12}, 1.0f, [&vectors](Vector3 v) { vectors.push_back(v); });
    // The steps reach 0.4, 0.8 and 1.2 s. The third passes the end, so each setter gets three
    // values, the last exactly the end value.
    Step(3, 0.4f);
    ASSERT_EQ(small.size(), 3u);
    EXPECT_EQ(small, large);
    EXPECT_EQ(small, function);
    EXPECT_FLOAT_EQ(small.back(), 4.0f);
    ASSERT_EQ(vectors.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(vectors[i].x, small[i]);
        // The z component runs to 12 while the float runs to 4, hence the factor of 3.
        EXPECT_FLOAT_EQ(vectors[i].z, small[i] * 3);
    }
}

TEST_F(TweenTest, DelayHoldsTheValueAndItsOverflowCountsTowardTheTween) {
    // 42 lies outside the tween's range, so a write made during the delay could not go unnoticed.
    value = 42.0f;
    TweenHandle h = FloatTween(0.0f, 1.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    tweens.Update(0.3f);
    EXPECT_FLOAT_EQ(value, 42.0f);
    EXPECT_TRUE(h.IsActive());
    tweens.Update(0.45f);  // 0.2 s into the delay, 0.25 s into the tween
    EXPECT_FLOAT_EQ(value, 0.25f);
    // Elapsed leaves the delay out: 0.3 + 0.45 - 0.5 = 0.25.
    EXPECT_FLOAT_EQ(h.Elapsed(), 0.25f);
}

TEST_F(TweenTest, GetterTweensStartFromTheValueAtTheEndOfTheDelay) {
    value = 0.0f;
    tweens.To([this] { return value; }, [this](float v) { value = v; }, 10.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetDelay(1.0f);
    tweens.Update(0.5f);
    value = 6.0f;  // changed by someone else while the tween waits
    // This step ends the delay exactly, and only now does the getter supply the start value, 6.
    tweens.Update(0.5f);
    tweens.Update(0.5f);
    // Half of the way from 6 to 10 is 8. A start value sampled at creation would have given 5.
    EXPECT_FLOAT_EQ(value, 8.0f);
}

TEST_F(TweenTest, ZeroAndNegativeDurationsFinishOnTheFirstUpdate) {
    // A negative duration behaves like zero: the first Update writes the end value and completes.
    for (float duration : {0.0f, -1.0f}) {
        value = 0.0f;
        completions = 0;
        FloatTween(0.0f, 3.0f, duration).OnComplete([this] { ++completions; });
        EXPECT_FLOAT_EQ(value, 0.0f);  // nothing happens before the frame loop steps it
        tweens.Update(0.016f);
        EXPECT_FLOAT_EQ(value, 3.0f);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenTest, OnCompleteReplacesAddOnCompleteKeepsAndRemoveTakesOneOut) {
    std::vector<std::string> calls;
    TweenHandle h = FloatTween(0, 1, 1).OnComplete([&] { calls.push_back("first"); });
    // Replaces only the callback set through OnComplete, which runs before the added ones; those
    // follow in the order they were added.
    h.OnComplete([&] { calls.push_back("replacement"); });
    const TweenCallbackId added = h.AddOnComplete([&] { calls.push_back("added"); });
    const TweenCallbackId removed = h.AddOnComplete([&] { calls.push_back("removed"); });
    h.AddOnComplete([&] { calls.push_back("last"); });
    EXPECT_NE(added, removed);
    EXPECT_TRUE(h.RemoveOnComplete(removed));
    // An id is good for one removal; a second attempt reports false.
    EXPECT_FALSE(h.RemoveOnComplete(removed));
    tweens.Update(1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"replacement", "added", "last"}));
    // 0 is the id returned when nothing was registered.
    EXPECT_EQ(h.AddOnComplete([] {}), 0u);  // a finished tween takes no more callbacks
}

TEST_F(TweenTest, ACallbackMayRemoveItselfOrALaterOneWhileCompleting) {
    // The awaiting pattern: a callback that takes itself off the tween when it fires.
    std::vector<std::string> calls;
    TweenHandle h = FloatTween(0, 1, 1);
    h.OnComplete([&] { calls.push_back("existing"); });
    // The id is known only after AddOnComplete returns, but the closure needs it earlier, so both
    // share it through a pointer.
    auto selfId = std::make_shared<TweenCallbackId>(0);
    TweenCallbackId laterId = 0;
    *selfId = h.AddOnComplete([&, h, selfId]() mutable {
        calls.push_back(h.RemoveOnComplete(*selfId) ? "self-removed" : "self-missing");
        h.RemoveOnComplete(laterId);
    });
    laterId = h.AddOnComplete([&] { calls.push_back("later"); });
    tweens.Update(1.0f);
    // The running callback still counts as registered, so its own removal succeeds, and the later
    // one is skipped although completion had already begun.
    EXPECT_EQ(calls, (std::vector<std::string>{"existing", "self-removed"}));
}

TEST_F(TweenTest, KillByTagStopsWithoutCompletingAndCompleteFlagWritesTheEnd) {
    // Tags are matched by address; the integers' values play no part.
    int tagA = 0;
    int tagB = 0;
    float other = 0.0f;
    FloatTween(0, 10, 1).SetTag(&tagA).SetEase(Ease::Linear).OnComplete([this] { ++completions; });
    tweens.Value(0.0f, 5.0f, 1.0f, [&](float v) { other = v; }).SetTag(&tagB).OnComplete([this] {
        ++completions;
    });
    tweens.Update(0.5f);
    EXPECT_TRUE(tweens.IsTweening(&tagA));

    EXPECT_EQ(tweens.Kill(&tagA), 1);
    EXPECT_FALSE(tweens.IsTweening(&tagA));
    EXPECT_TRUE(tweens.IsTweening(&tagB));
    // Four steps of 0.25 s add a full second to the 0.5 s already elapsed, past tagB's one-second
    // duration.
    Step(4, 0.5f - 0.25f);         // tagB's tween finishes within these frames
    EXPECT_FLOAT_EQ(value, 5.0f);  // stays where it was killed
    EXPECT_EQ(completions, 1);     // only tagB completed

    FloatTween(0, 10, 1).SetTag(&tagA).OnComplete([this] { ++completions; });
    // With the complete flag, Kill writes the end value and runs the callback right away, with no
    // Update in between.
    EXPECT_EQ(tweens.Kill(&tagA, true), 1);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(tweens.Kill(&tagA), 0);
    EXPECT_EQ(tweens.Kill(nullptr), 0);
}

TEST_F(TweenTest, StaleHandlesNeverTouchTheTweenThatReusesTheirSlot) {
    TweenHandle old = FloatTween(0, 1, 1);
    old.Kill();
    tweens.Update(0.0f);  // recycles the slot
    int tag = 0;
    TweenHandle fresh = FloatTween(0, 1, 1).SetTag(&tag);
    EXPECT_FALSE(old.IsActive());
    // Each of these calls would leave a trace on the new tween, by changing its ease or clearing
    // its tag. On a stale handle they do nothing, yet can still be chained.
    old.SetEase(Ease::InBounce).SetTag(nullptr);
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(fresh.GetEase(), Ease::OutQuad);
    EXPECT_TRUE(tweens.IsTweening(&tag));
    // Handles must differ even when they refer to the same slot, or a stale one could pass for the
    // new one.
    EXPECT_FALSE(old == fresh);
}

TEST_F(TweenTest, TweenWhoseObjectIsGoneStopsSilently) {
    auto object = std::make_shared<int>(0);
    std::weak_ptr<int> weak = object;
    // The last argument tells whether the target still exists. It captures a weak_ptr because a
    // shared_ptr copy would itself keep the object alive.
    tweens
        .Start({}, {}, TweenValue{{1, 0, 0, 0}}, 1.0f,
               TweenManager::FloatSetter([this](float v) { value = v; }), [weak] { return !weak.expired(); })
        .OnComplete([this] { ++completions; });
    tweens.Update(0.25f);
    const float before = value;
    EXPECT_GT(before, 0.0f);
    object.reset();
    // These steps cover two seconds, so an unguarded tween would have reached its end and
    // completed.
    Step(8, 0.25f);
    EXPECT_FLOAT_EQ(value, before);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, UnscaledTweensUseTheUnscaledDelta) {
    float unscaled = 0.0f;
    FloatTween(0, 1, 1).SetEase(Ease::Linear);
    tweens.Value(0.0f, 1.0f, 1.0f, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUnscaledTime();
    // The first argument is the scaled delta, the second the unscaled one; each tween advances by
    // just one of them.
    tweens.Update(0.0f, 0.5f);  // game paused: time scale 0
    EXPECT_FLOAT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

TEST_F(TweenTest, CallbacksMayStartAndKillTweensDuringUpdate) {
    int chainTag = 0;
    float chained = 0.0f;
    float victim = 0.0f;
    // Lasts 10 s so that it is still running when the callback kills it.
    TweenHandle victimHandle = tweens.Value(0.0f, 1.0f, 10.0f, [&](float v) { victim = v; });
    FloatTween(0, 1, 0.5f).OnComplete([&] {
        victimHandle.Kill();
        // Started inside Update: moves from the next Update on.
        tweens.Value(0.0f, 1.0f, 1.0f, [&](float v) { chained = v; }).SetTag(&chainTag).SetEase(Ease::Linear);
    });
    // Enough tweens created inside the loop to force the pool to grow while it is iterated.
    for (int i = 0; i < 600; ++i) {
        tweens.Value(0.0f, 1.0f, 0.5f, [](float) {}).OnComplete([&] {
            tweens.Value(0.f, 1.f, 1.f, [](float) {});
        });
    }
    // All the half-second tweens end in this call, and each callback starts one new tween during
    // the iteration.
    tweens.Update(0.5f);
    EXPECT_FALSE(victimHandle.IsActive());
    EXPECT_FLOAT_EQ(chained, 0.0f);
    EXPECT_TRUE(tweens.IsTweening(&chainTag));
    tweens.Update(0.5f);
    EXPECT_FLOAT_EQ(chained, 0.5f);
    // The 600 replacements plus the chained tween; the victim and the finished tweens no longer
    // count.
    EXPECT_EQ(tweens.ActiveCount(), 601);
}

TEST_F(TweenTest, CompletingATweenFromItsOwnCallbackOrSetterIsHarmless) {
    // Declared before the tween exists so that the setter can capture it by reference; the setter
    // first runs in Update, after the assignment.
    TweenHandle h;
    h = tweens.Value(0.0f, 1.0f, 1.0f, [&](float v) {
        value = v;
        // Out-quad at half time gives 0.75, so the very first step triggers the kill, and
        // completions must stay 0.
        if (v > 0.4f) {
            h.Kill();  // stops itself from inside its setter
        }
    });
    h.OnComplete([&] {
        ++completions;
        h.Complete();
    });
    tweens.Update(0.5f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(completions, 0);
    TweenHandle c = FloatTween(0, 1, 1);
    c.OnComplete([&] {
        ++completions;
        c.Complete();  // already completing: ignored
    });
    // Complete runs the callback before it returns. If the nested call were not ignored, it would
    // recurse and the count would pass 1.
    c.Complete();
    EXPECT_EQ(completions, 1);
}

// The frame loop has its own inlined ease dispatch; each written value must still be, bit for bit, the
// lerp by EaseValue at the tween's own time, for every ease, with one ease for all tweens or mixed.
TEST_F(TweenTest, EveryEaseWritesExactlyWhatEaseValueGivesInWholeAndPartBlocks) {
    constexpr int kCount = 150;
    constexpr float kDt = 0.05f;
    struct Tween {
        Ease ease;
        float duration;
    };
    // Unmixed, all 150 tweens share one ease; mixed, neighbours differ, because the ease index
    // moves on with i.
    auto check = [&](bool mixed) {
        std::vector<Tween> spec;
        std::vector<float> out(kCount, -1.0f);
        for (int e = 0; e < kEaseCount; ++e) {
            spec.clear();
            // Examples for the first frame: i = 0 lasts 0.1 s and is at 0.5, i = 1 ends at once,
            // and i = 149 lasts about 2.8 s and is near 0.018.
            for (int i = 0; i < kCount; ++i) {
                // Times spread over (0, 1), 0.5 exactly (duration 2 kDt) and the end reached in one step.
                const float duration = i == 0   ? 2 * kDt
                                       : i == 1 ? kDt
                                                : kDt * (1.0f + static_cast<float>(i) * 0.37f);
                const Ease ease = mixed ? static_cast<Ease>((e + i) % kEaseCount) : static_cast<Ease>(e);
                spec.push_back({ease, duration});
                // The setters keep raw pointers into out, which is sized once and must not be
                // resized while the tweens run.
                float* slot = &out[static_cast<std::size_t>(i)];
                tweens.Value(-2.0f, 3.0f, duration, [slot](float v) { *slot = v; }).SetEase(ease);
            }
            // Two frames keep the comparison exact: doubling kDt gives the same float as adding it
            // twice. From a third frame on, product and running sum could round differently.
            for (int frame = 1; frame <= 2; ++frame) {
                tweens.Update(kDt);
                for (int i = 0; i < kCount; ++i) {
                    SCOPED_TRACE(std::string(EaseName(spec[i].ease)) + " tween " + std::to_string(i) +
                                 " frame " + std::to_string(frame));
                    const float elapsed = kDt * static_cast<float>(frame);
                    const float expected =
                        elapsed >= spec[i].duration
                            ? 3.0f
                            : -2.0f + 5.0f * EaseValue(spec[i].ease, elapsed / spec[i].duration);
                    ASSERT_EQ(out[static_cast<std::size_t>(i)], expected);
                }
            }
            // Most tweens are still running here. Without this they would go on writing to the
            // same slots during the next ease's round.
            tweens.KillAll();
        }
    };
    check(false);
    check(true);
}

// What a callback changes in a later tween of the same frame shows in that tween's step of the frame.
TEST_F(TweenTest, ChangesMadeByAnEarlierCallbackApplyToLaterTweensInTheSameFrame) {
    enum class Change { Ease, Kill, Unscaled, NestedUpdate };
    for (Change change : {Change::Ease, Change::Kill, Change::Unscaled, Change::NestedUpdate}) {
        SCOPED_TRACE(static_cast<int>(change));
        float later = 0.0f;
        TweenHandle laterHandle;
        // Started before the other tween, so its callback runs ahead of that tween's step in the
        // same Update.
        TweenHandle first = FloatTween(0, 1, 0.1f);  // ends in the second Update, before `later` steps
        laterHandle = tweens.Value(0.0f, 1.0f, 1.0f, [&](float v) { later = v; }).SetEase(Ease::InQuad);
        tweens.Update(0.05f);  // both running now
        ASSERT_FLOAT_EQ(later, 0.05f * 0.05f);
        first.OnComplete([&] {
            switch (change) {
                case Change::Ease:
                    laterHandle.SetEase(Ease::Linear);
                    break;
                case Change::Kill:
                    laterHandle.Kill();
                    break;
                case Change::Unscaled:
                    laterHandle.SetUnscaledTime();
                    break;
                case Change::NestedUpdate:
                    tweens.Update(0.2f);
                    break;
            }
        });
        // The deltas differ on purpose, so a switch to unscaled time shows up as a step of 0.4
        // instead of 0.05.
        tweens.Update(0.05f, 0.4f);
        EXPECT_FALSE(first.IsActive());
        switch (change) {
            case Change::Ease:
                // Elapsed is 0.1 in total; in-quad would have given 0.01, so 0.1 proves that the
                // new ease was used in this very frame.
                EXPECT_FLOAT_EQ(later, 0.1f);
                break;
            case Change::Kill:
                // The kill came before this tween's turn, so the value from the first Update
                // stays.
                EXPECT_FLOAT_EQ(later, 0.05f * 0.05f);
                break;
            case Change::Unscaled:
                // 0.05 from the first Update plus 0.4 unscaled gives 0.45, squared by in-quad.
                EXPECT_FLOAT_EQ(later, 0.45f * 0.45f);
                break;
            case Change::NestedUpdate:
                EXPECT_FLOAT_EQ(later, 0.3f * 0.3f);  // 0.2 in the nested step, then 0.05
                break;
        }
        // The setter and callback refer to locals of this loop pass, so no tween may outlive it.
        tweens.KillAll();
    }
}

TEST(TweenManagerLifetime, HandlesOutliveTheManagerAndKillAllSkipsCallbacks) {
    TweenHandle h;
    int completions = 0;
    {
        TweenManager tweens;
        h = tweens.Value(0.0f, 1.0f, 1.0f, [](float) {}).OnComplete([&] { ++completions; });
        EXPECT_TRUE(h.IsActive());
    }
    // Destroying the manager makes its handles inactive without running callbacks, so completions
    // is still 0 below.
    EXPECT_FALSE(h.IsActive());
    // Even asking for completion does nothing through a handle whose manager is gone.
    h.SetEase(Ease::Linear).Kill(true);
    EXPECT_EQ(completions, 0);
    // An empty setter is rejected when the tween is started, not at its first step.
    EXPECT_THROW(TweenManager().Value(0.0f, 1.0f, 1.0f, nullptr), std::logic_error);
}

}  // namespace
}  // namespace engine
