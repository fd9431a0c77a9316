#pragma once
// Tween manager: animates float, Vector2, Vector3 and Color values through setter callbacks, and the
// placement, alpha, size and fill of scene and UI objects, advanced once per frame. Tweens are pooled records
// addressed by generation-checked handles, so a handle to a finished tween is harmless, and updating running
// tweens never allocates (callbacks are stored when the tween is created).
//
// Ownership: the manager owns every tween record and its callbacks. A TweenHandle is a weak reference:
// it may outlive its tween and the manager itself (it then reports inactive and its setters do nothing).
// Callbacks run on the thread that calls Update (the main thread).
//
// Timing: a tween waits its delay, then captures its start value (tweens made with a getter read the
// current value at that moment), then eases from start to end over its duration. On the update that
// reaches the end it writes the end value, becomes inactive and runs its completion callbacks once.
// A tween created during Update (for example in a completion callback) first moves on the next Update.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/core/object.h"
#include "engine/math.h"
#include "engine/signal.h"
#include "engine/tween/ease.h"

namespace engine {

class TweenManager;
class Player;
class Transform;
namespace ui {
class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
}  // namespace ui

namespace detail {
struct TweenPool;
}

// Up to four animated components (x, y, z, w = float, Vector2, Vector3 or Color r, g, b, a).
struct TweenValue {
    float v[4] = {0, 0, 0, 0};
};

namespace detail {
// A setter as the frame loop calls it: one plain function over a closure kept inline in the tween.
struct TweenSink {
    static constexpr std::size_t kClosureSize = 8;
    // The value's four components as four arguments: each travels in a register of its own, so the caller
    // builds no packed value (which the compiler spills to the stack to split into the two registers a
    // TweenValue argument takes).
    using Call = void (*)(const void* closure, float x, float y, float z, float w);
    // A one-value setter takes its float alone: no four-lane value is built and passed per frame. The
    // tween's record says which of the two it holds.
    using ScalarCall = void (*)(const void* closure, float value);
    union {
        Call call = nullptr;
        ScalarCall scalarCall;
    };
    alignas(8) unsigned char closure[kClosureSize] = {};
};

// The object an object tween writes, kept beside its record: the sink's closure points here, and the
// tween checks the id every frame (the object's memory is never touched once it is gone).
struct TweenObjectSlot {
    void* object = nullptr;
    ObjectId id{};
};
static_assert(sizeof(TweenObjectSlot) == 16);
using TweenObjectGetter = TweenValue (*)(void* object);
struct NothingAfterWrite {
    void operator()() const {}
};

// The typed values a tween animates, laid into TweenValue's four components and back.
inline TweenValue Pack(float f) {
    return {{f, 0, 0, 0}};
}
inline TweenValue Pack(Vector2 v) {
    return {{v.x, v.y, 0, 0}};
}
inline TweenValue Pack(Vector3 v) {
    return {{v.x, v.y, v.z, 0}};
}
inline TweenValue Pack(Color c) {
    return {{c.r, c.g, c.b, c.a}};
}

template <typename V>
V Unpack(const TweenValue& t) {
    if constexpr (std::is_same_v<V, float>) {
        return t.v[0];
    } else if constexpr (std::is_same_v<V, Vector2>) {
        return Vector2{t.v[0], t.v[1]};
    } else if constexpr (std::is_same_v<V, Vector3>) {
        return Vector3{t.v[0], t.v[1], t.v[2]};
    } else {
        return Color{t.v[0], t.v[1], t.v[2], t.v[3]};
    }
}

// Small, trivially copyable callables (a lambda capturing a pointer or two floats' worth) are kept
// inline; anything else goes through a std::function.
template <typename F, typename V>
inline constexpr bool kInlineSetter = std::is_trivially_copyable_v<F> && sizeof(F) <= TweenSink::kClosureSize
                                      && alignof(F) <= 8 && std::is_invocable_v<const F&, V>;

template <typename V, typename F>
TweenSink MakeInlineSink(const F& fn) {
    TweenSink sink;
    ::new (static_cast<void*>(sink.closure)) F(fn);
    if constexpr (std::is_same_v<V, float>) {
        sink.scalarCall = [](const void* closure, float value) {
            (*std::launder(static_cast<const F*>(closure)))(value);
        };
    } else {
        sink.call = [](const void* closure, float x, float y, float z, float w) {
            (*std::launder(static_cast<const F*>(closure)))(Unpack<V>(TweenValue{{x, y, z, w}}));
        };
    }
    return sink;
}
}  // namespace detail

using TweenCallbackId = std::uint32_t;

class TweenHandle {
  public:
    TweenHandle() = default;

    // True while the tween waits for its delay or runs; false once it completed or was killed.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

    // Builder calls; each does nothing on an inactive handle.
    TweenHandle& SetEase(Ease ease);
    TweenHandle& SetDelay(float seconds);
    // A key for Kill(tag) and IsTweening(tag); the pointer is never dereferenced.
    TweenHandle& SetTag(const void* tag);
    // Advance with the unscaled frame delta (keeps running while the game's time scale is 0).
    TweenHandle& SetUnscaledTime(bool unscaled = true);

    // Replaces every completion callback with this one (an empty function clears them).
    TweenHandle& OnComplete(std::function<void()> callback);
    // Adds a completion callback after the existing ones; 0 when the tween is no longer active.
    TweenCallbackId AddOnComplete(std::function<void()> callback);
    // Removes one added callback (also from inside the completion callbacks); false when not found.
    bool RemoveOnComplete(TweenCallbackId id);

    // Stops the tween. With complete = true the end value is written and the completion callbacks run;
    // otherwise the value stays where it is and no callback runs.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    float Duration() const;
    float Delay() const;
    // Seconds of the duration that have run (the delay not counted).
    float Elapsed() const;
    Ease GetEase() const;
    const void* Tag() const;

    bool operator==(const TweenHandle& other) const {
        return index_ == other.index_ && generation_ == other.generation_ &&
               !pool_.owner_before(other.pool_) && !other.pool_.owner_before(pool_);
    }

  private:
    friend class TweenManager;
    TweenHandle(std::weak_ptr<detail::TweenPool> pool, std::uint32_t index, std::uint32_t generation)
        : pool_(std::move(pool)), index_(index), generation_(generation) {}

    std::weak_ptr<detail::TweenPool> pool_;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

class TweenManager {
  public:
    using FloatSetter = std::function<void(float)>;
    using Vector2Setter = std::function<void(Vector2)>;
    using Vector3Setter = std::function<void(Vector3)>;
    using ColorSetter = std::function<void(Color)>;
    using Setter = std::variant<FloatSetter, Vector2Setter, Vector3Setter, ColorSetter>;
    // Returns false once the animated object is gone; the tween then stops silently.
    using AliveCheck = std::function<bool()>;

    TweenManager();
    ~TweenManager();  // kills every tween without completing it
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // From a fixed start value to an end value.
    TweenHandle Value(float from, float to, float duration, FloatSetter setter);
    TweenHandle Value(Vector2 from, Vector2 to, float duration, Vector2Setter setter);
    TweenHandle Value(Vector3 from, Vector3 to, float duration, Vector3Setter setter);
    TweenHandle Value(Color from, Color to, float duration, ColorSetter setter);
    // The same for a callable that is not a std::function: a small one is kept in the tween itself.
    template <typename F>
    requires(std::is_invocable_v<F&, float> && !std::is_same_v<std::decay_t<F>, FloatSetter>) TweenHandle
        Value(float from, float to, float duration, F&& setter) {
        return ValueOf<float, FloatSetter>(from, to, duration, std::forward<F>(setter));
    }
    template <typename F>
    requires(std::is_invocable_v<F&, Vector2> && !std::is_same_v<std::decay_t<F>, Vector2Setter>) TweenHandle
        Value(Vector2 from, Vector2 to, float duration, F&& setter) {
        return ValueOf<Vector2, Vector2Setter>(from, to, duration, std::forward<F>(setter));
    }
    template <typename F>
    requires(std::is_invocable_v<F&, Vector3> && !std::is_same_v<std::decay_t<F>, Vector3Setter>) TweenHandle
        Value(Vector3 from, Vector3 to, float duration, F&& setter) {
        return ValueOf<Vector3, Vector3Setter>(from, to, duration, std::forward<F>(setter));
    }
    template <typename F>
    requires(std::is_invocable_v<F&, Color> && !std::is_same_v<std::decay_t<F>, ColorSetter>) TweenHandle
        Value(Color from, Color to, float duration, F&& setter) {
        return ValueOf<Color, ColorSetter>(from, to, duration, std::forward<F>(setter));
    }

    // From the getter's value when the tween starts (after its delay) to an end value.
    TweenHandle To(std::function<float()> getter, FloatSetter setter, float to, float duration);
    TweenHandle To(std::function<Vector2()> getter, Vector2Setter setter, Vector2 to, float duration);
    TweenHandle To(std::function<Vector3()> getter, Vector3Setter setter, Vector3 to, float duration);
    TweenHandle To(std::function<Color()> getter, ColorSetter setter, Color to, float duration);

    // The general form the typed calls and the object tweens are built on. `getter` may be empty (then
    // `from` is used); `alive` may be empty (the tween has no object to outlive). `target` is matched by
    // Kill and IsTweening like a tag.
    TweenHandle Start(TweenValue from, std::function<TweenValue()> getter, TweenValue to, float duration,
                      Setter setter, AliveCheck alive = {}, const void* target = nullptr);

    // Object tweens. Each starts from the object's value when it starts (after its delay), is keyed by
    // the object for Kill and IsTweening (besides any tag), and stops silently, without completing,
    // once the object is destroyed.
    TweenHandle Move(Transform& target, Vector3 to, float duration);       // world position
    TweenHandle LocalMove(Transform& target, Vector3 to, float duration);  // local position
    TweenHandle Scale(Transform& target, Vector3 to, float duration);      // local scale
    TweenHandle Scale(Transform& target, float to, float duration) {
        return Scale(target, Vector3{to, to, to}, duration);
    }
    TweenHandle LocalRotate(Transform& target, Vector3 toEuler,
                            float duration);                              // local Euler angles, degrees
    TweenHandle Fade(ui::CanvasGroup& target, float to, float duration);  // group alpha
    TweenHandle Fade(ui::Graphic& target, float to, float duration);      // colour alpha
    TweenHandle ColorTo(ui::Graphic& target, Color to, float duration);
    TweenHandle Size(ui::RectTransform& target, Vector2 to, float duration);       // size delta
    TweenHandle AnchorPos(ui::RectTransform& target, Vector2 to, float duration);  // anchored position
    TweenHandle Fill(ui::Image& target, float to, float duration);                 // fill amount

    // Advances every active tween by deltaTime, or by unscaledDeltaTime for tweens that asked for it.
    void Update(float deltaTime, float unscaledDeltaTime);
    void Update(float deltaTime) { Update(deltaTime, deltaTime); }

    // Kills every active tween whose tag or target is `tag`; returns how many. With complete = false no
    // completion callback runs (the usual way to stop a running animation before starting the next).
    int Kill(const void* tag, bool complete = false);
    int KillAll(bool complete = false);
    bool IsTweening(const void* tag) const;
    int ActiveCount() const;

    // Grows the pool so that this many tweens can be created without allocating new records.
    void Reserve(std::size_t count);

    // Steps the tweens every frame in the player's Tweens phase, with its scaled and unscaled frame
    // delta. The hook goes when the manager is destroyed, on Detach, or when the player stops.
    void Attach(Player& player);
    void Detach();

  private:
    template <typename V, typename Fn, typename F>
    TweenHandle ValueOf(V from, V to, float duration, F&& setter) {
        if constexpr (detail::kInlineSetter<std::decay_t<F>, V>) {
            return StartInline(detail::Pack(from), detail::Pack(to), duration,
                               detail::MakeInlineSink<V>(setter), std::is_same_v<V, float>);
        } else {
            return Value(from, to, duration, Fn(std::forward<F>(setter)));
        }
    }
    // `scalar`: the sink's call is a TweenSink::ScalarCall.
    TweenHandle StartInline(TweenValue from, TweenValue to, float duration, detail::TweenSink sink,
                            bool scalar);
    // An object tween with no std::function: the object in the record's slot, a sink call that writes it
    // through the slot, and a getter function for the start value.
    // `After` runs after each write (a UI tween tells the UI's caches).
    template <typename T, typename Get, typename Set, typename V, typename After = detail::NothingAfterWrite>
    TweenHandle ObjectTween(T& target, Get get, Set set, V to, float duration, After after = {});
    template <typename Get, typename Set>
    TweenHandle TransformTween(Transform& target, Get get, Set set, Vector3 to, float duration);
    // Exactly one of `set` and `setScalar` (a one-value tween's) is given.
    TweenHandle StartObject(TweenValue to, float duration, void* object, ObjectId id,
                            detail::TweenSink::Call set, detail::TweenSink::ScalarCall setScalar,
                            detail::TweenObjectGetter get, const void* target);

    std::shared_ptr<detail::TweenPool> pool_;
    Player* player_ = nullptr;
    ScopedConnection hook_;
    ScopedConnection stopped_;
};

}  // namespace engine
