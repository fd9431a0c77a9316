#include "engine/tween/tween.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "ease_curves.h"

namespace engine {

namespace detail {

namespace {

enum class TweenState : std::uint8_t { Free, Active, Completing, Dead };

struct CompletionSlot {
    TweenCallbackId id = 0;  // 0: removed
    std::function<void()> fn;
};

// What Update reads for every running tween, in one cache line; the rest of a tween is in TweenCold and
// its setter in a parallel array, so a frame streams through two dense arrays and touches nothing else.
struct alignas(64) TweenHot {
    TweenValue from;
    TweenValue to;
    float duration = 0;
    float delayLeft = 0;
    float elapsed = 0;
    TweenState state = TweenState::Free;
    Ease ease = kDefaultEase;
    std::uint8_t flags = 0;
    TweenSink sink;  // the setter itself, or a call through the std::function in the setter array
};
static_assert(sizeof(TweenHot) == 64);

constexpr std::uint8_t kStarted = 1, kUnscaled = 2, kHasAlive = 4, kHasGetter = 8, kHasObject = 16;
// The sink's call is a TweenSink::ScalarCall: the tween animates one value.
constexpr std::uint8_t kScalar = 32;

struct TweenCold {
    TweenManager::AliveCheck alive;
    std::function<TweenValue()> getter;
    TweenObjectGetter objectGetter = nullptr;  // an object tween's start value, read from its slot
    std::vector<CompletionSlot> callbacks;     // keeps its capacity when the record is reused
    const void* tag = nullptr;
    const void* target = nullptr;
    float delay = 0;
    std::uint32_t generation = 1;
    std::uint32_t nextFree = 0;
    TweenCallbackId nextCallbackId = 1;
};

constexpr std::uint32_t kChunkBits = 8;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kNoFree = 0xffffffffu;

// How far ahead Update prefetches, in tweens.
constexpr std::size_t kAhead = 16;

struct TweenChunk {
    TweenHot hot[kChunkSize];
    TweenManager::Setter setters[kChunkSize];
    TweenObjectSlot objects[kChunkSize];
    TweenCold cold[kChunkSize];
};

TweenValue Lerp(const TweenValue& a, const TweenValue& b, float t) {
    TweenValue r;
    for (int i = 0; i < 4; ++i) {
        r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    }
    return r;
}

[[gnu::always_inline]] inline void Apply(const TweenHot& h, const TweenValue& value) {
    if ((h.flags & kScalar) != 0) {
        h.sink.scalarCall(h.sink.closure, value.v[0]);
    } else {
        h.sink.call(h.sink.closure, value.v[0], value.v[1], value.v[2], value.v[3]);
    }
}

// The running step's write: a one-value tween eases its first lane alone (the same arithmetic as that
// lane of Lerp, so the same bits) and passes a plain float.
[[gnu::always_inline]] inline void ApplyEased(const TweenHot& h, float k) {
    if ((h.flags & kScalar) != 0) {
        h.sink.scalarCall(h.sink.closure, h.from.v[0] + (h.to.v[0] - h.from.v[0]) * k);
    } else {
        const TweenValue v = Lerp(h.from, h.to, k);
        h.sink.call(h.sink.closure, v.v[0], v.v[1], v.v[2], v.v[3]);
    }
}

// A sink that calls the std::function alternative F of a setter held elsewhere.
template <typename V, typename F>
TweenSink FunctionSink(const F& fn) {
    TweenSink sink;
    const F* target = &fn;
    static_assert(sizeof(target) <= TweenSink::kClosureSize);
    std::memcpy(sink.closure, &target, sizeof(target));
    if constexpr (std::is_same_v<V, float>) {
        sink.scalarCall = [](const void* closure, float value) {
            const F* f = nullptr;
            std::memcpy(&f, closure, sizeof(f));
            (*f)(value);
        };
    } else {
        sink.call = [](const void* closure, float x, float y, float z, float w) {
            const F* f = nullptr;
            std::memcpy(&f, closure, sizeof(f));
            (*f)(Unpack<V>(TweenValue{{x, y, z, w}}));
        };
    }
    return sink;
}

TweenSink SinkFor(const TweenManager::Setter& setter) {
    switch (setter.index()) {
        case 0:
            return FunctionSink<float>(std::get<0>(setter));
        case 1:
            return FunctionSink<Vector2>(std::get<1>(setter));
        case 2:
            return FunctionSink<Vector3>(std::get<2>(setter));
        default:
            return FunctionSink<Color>(std::get<3>(setter));
    }
}

bool SetterEmpty(const TweenManager::Setter& setter) {
    return std::visit([](const auto& fn) { return !static_cast<bool>(fn); }, setter);
}

}  // namespace

// Records live in fixed-size chunks so their addresses stay put while callbacks create new tweens.
struct TweenPool {
    std::vector<std::unique_ptr<TweenChunk>> chunks;
    std::uint32_t size = 0;  // records handed out so far (free or not)
    std::uint32_t freeHead = kNoFree;
    std::vector<std::uint32_t> active;  // indices of non-free records, in creation order
    std::vector<TweenHot*> activeHot;   // their per-frame fields, so Update reaches them in one load
    int updating = 0;
    int activeCount = 0;
    bool anyDead = false;  // so an Update that retired nothing skips the compaction pass

    TweenHot& Hot(std::uint32_t index) { return chunks[index >> kChunkBits]->hot[index & (kChunkSize - 1)]; }
    const TweenHot& Hot(std::uint32_t index) const {
        return chunks[index >> kChunkBits]->hot[index & (kChunkSize - 1)];
    }
    TweenCold& Cold(std::uint32_t index) {
        return chunks[index >> kChunkBits]->cold[index & (kChunkSize - 1)];
    }
    const TweenCold& Cold(std::uint32_t index) const {
        return chunks[index >> kChunkBits]->cold[index & (kChunkSize - 1)];
    }
    TweenManager::Setter& SetterAt(std::uint32_t index) {
        return chunks[index >> kChunkBits]->setters[index & (kChunkSize - 1)];
    }
    TweenObjectSlot& ObjectAt(std::uint32_t index) {
        return chunks[index >> kChunkBits]->objects[index & (kChunkSize - 1)];
    }

    // An object tween's slot, from its sink's closure (in the record's own cache line).
    static const TweenObjectSlot* ObjectSlotOf(const TweenHot& h) {
        const TweenObjectSlot* slot = nullptr;
        std::memcpy(&slot, h.sink.closure, sizeof(slot));
        return slot;
    }

    // False once the tween's object is gone (its slot's id, or the alive check it was given).
    bool Alive(const TweenHot& h, std::uint32_t index) {
        if ((h.flags & kHasObject) != 0) {
            return IsObjectAlive(ObjectSlotOf(h)->id);
        }
        return (h.flags & kHasAlive) == 0 || Cold(index).alive();
    }

    bool Exists(std::uint32_t index, std::uint32_t generation) const {
        return index < size && Cold(index).generation == generation && Hot(index).state != TweenState::Free;
    }
    bool IsActive(std::uint32_t index, std::uint32_t generation) const {
        return Exists(index, generation) && Hot(index).state == TweenState::Active;
    }

    void Grow(std::size_t count) {
        while (chunks.size() * kChunkSize < count) {
            chunks.push_back(std::make_unique<TweenChunk>());
        }
        active.reserve(count);
        activeHot.reserve(count);
    }

    std::uint32_t Allocate() {
        std::uint32_t index;
        if (freeHead != kNoFree) {
            index = freeHead;
            freeHead = Cold(index).nextFree;
        } else {
            if (size == chunks.size() * kChunkSize) {
                chunks.push_back(std::make_unique<TweenChunk>());
            }
            index = size++;
        }
        active.push_back(index);
        activeHot.push_back(&Hot(index));
        ++activeCount;
        return index;
    }

    // Marks a record dead; its slot returns to the free list at the next compaction, so an index never
    // appears twice in `active` even when a tween is killed and another created within one Update.
    void MarkDead(TweenHot& h) {
        if (h.state == TweenState::Active) {
            --activeCount;
        }
        h.state = TweenState::Dead;
        anyDead = true;
    }

    void Release(std::uint32_t index) {
        TweenHot& h = Hot(index);
        TweenCold& c = Cold(index);
        h.state = TweenState::Free;
        h.sink = TweenSink{};
        ++c.generation;
        SetterAt(index) = TweenManager::FloatSetter{};
        ObjectAt(index) = TweenObjectSlot{};
        c.alive = nullptr;
        c.getter = nullptr;
        c.objectGetter = nullptr;
        c.callbacks.clear();
        c.tag = nullptr;
        c.target = nullptr;
        c.nextFree = freeHead;
        freeHead = index;
    }

    void Compact() {
        if (!anyDead) {
            return;
        }
        anyDead = false;
        std::size_t out = 0;
        for (std::size_t i = 0; i < active.size(); ++i) {
            const std::uint32_t index = active[i];
            if (Hot(index).state == TweenState::Dead) {
                Release(index);
            } else {
                activeHot[out] = activeHot[i];
                active[out++] = index;
            }
        }
        active.resize(out);
        activeHot.resize(out);
    }

    // One tween's whole step: the life check, the delay, the start value, the time and the write or the
    // end. The record is reached through the active list, which a callback may grow.
    void StepOne(std::size_t i, float scaledStep, float unscaledStep) {
        TweenHot& r = *activeHot[i];
        if (r.state != TweenState::Active) {
            return;
        }
        // The record's index is read only off the common path.
        if ((r.flags & (kHasAlive | kHasObject)) != 0 && !Alive(r, active[i])) {
            MarkDead(r);
            return;
        }
        float step = (r.flags & kUnscaled) != 0 ? unscaledStep : scaledStep;
        if (r.delayLeft > 0.0f) {
            r.delayLeft -= step;
            if (r.delayLeft > 0.0f) {
                return;
            }
            step = -r.delayLeft;  // the part of this frame past the delay counts toward the tween
            r.delayLeft = 0.0f;
        }
        if ((r.flags & kStarted) == 0) {
            r.flags |= kStarted;
            if ((r.flags & kHasObject) != 0) {
                const std::uint32_t index = active[i];
                r.from = Cold(index).objectGetter(ObjectAt(index).object);
            } else if ((r.flags & kHasGetter) != 0) {
                r.from = Cold(active[i]).getter();
                if (r.state != TweenState::Active) {
                    return;  // the getter killed its own tween
                }
            }
        }
        r.elapsed += step;
        if (r.elapsed >= r.duration) {
            r.elapsed = r.duration;
            Finish(active[i], true);
            return;
        }
        ApplyEased(r, InlineEase(r.ease, r.elapsed / r.duration));
    }

    // Steps active[0, count) in order. A running tween that neither starts nor ends here takes the
    // short path: its time without a branch on the time scale, the ease inlined (one predictable jump
    // per tween rather than a call), the life check of its object's id, the write. Everything else takes
    // StepOne. Each record is read at its own turn, after the callbacks of the tweens before it.
    // Records are prefetched 2 kAhead ahead (the active list hides their stride from the hardware), an
    // object tween's object kAhead ahead (in a big scene each object is a miss of its own).
    void StepRun(std::size_t count, float scaledStep, float unscaledStep) {
        const float steps[2] = {scaledStep, unscaledStep};
        for (std::size_t i = 0; i < count; ++i) {
            TweenHot* const* list = activeHot.data();
            if (i + 2 * kAhead < count) {
                __builtin_prefetch(list[i + 2 * kAhead], 1);
            }
            TweenHot& r = *list[i];
            if ((r.flags & kHasObject) != 0 && i + kAhead < count) {
                // Tweens made together tend to be of a kind: the one kAhead on likely has an object too.
                const TweenHot& next = *list[i + kAhead];
                if ((next.flags & kHasObject) != 0) {
                    // Two lines: an object's fields reach past its first (a Transform's flags are at 81).
                    const char* object = static_cast<const char*>(ObjectSlotOf(next)->object);
                    __builtin_prefetch(object, 1);
                    __builtin_prefetch(object + 64, 1);
                }
            }
            const float e = r.elapsed + steps[(r.flags & kUnscaled) != 0];
            if (r.state != TweenState::Active || (r.flags & (kStarted | kHasAlive)) != kStarted ||
                e >= r.duration) {
                StepOne(i, scaledStep, unscaledStep);
                continue;
            }
            if ((r.flags & kHasObject) != 0 && !IsObjectAlive(ObjectSlotOf(r)->id)) {
                MarkDead(r);  // as StepOne would: the life check comes first
                continue;
            }
            r.elapsed = e;
            ApplyEased(r, InlineEase(r.ease, e / r.duration));
        }
    }

    // Writes the end value (when asked) and runs the completion callbacks once.
    void Finish(std::uint32_t index, bool complete) {
        TweenHot& h = Hot(index);
        if (h.state != TweenState::Active) {
            return;
        }
        --activeCount;
        anyDead = true;  // set first: a callback's nested Update may compact before this one is dead
        if (!complete) {
            h.state = TweenState::Dead;
            return;
        }
        h.state = TweenState::Completing;
        TweenCold& c = Cold(index);
        if (!Alive(h, index)) {
            h.state = TweenState::Dead;
            return;
        }
        Apply(h, h.to);
        ++updating;  // callbacks may kill or create tweens; keep slots from being recycled meanwhile
        for (std::size_t i = 0; i < c.callbacks.size(); ++i) {
            if (c.callbacks[i].id == 0) {
                continue;
            }
            // Moved out first: a callback that adds callbacks may reallocate the vector under it.
            // The id stays until the call returns, so a callback can still remove itself.
            std::function<void()> fn = std::move(c.callbacks[i].fn);
            if (fn) {
                fn();
            }
            c.callbacks[i].id = 0;
        }
        --updating;
        h.state = TweenState::Dead;
        anyDead = true;
    }
};

}  // namespace detail

using detail::Apply;
using detail::SetterEmpty;
using detail::TweenCold;
using detail::TweenHot;
using detail::TweenState;

// ---- TweenHandle ----

namespace {
// Runs fn(pool, index) when the handle's tween still exists (is active, with activeOnly).
template <typename Fn>
auto WithRecord(const std::weak_ptr<detail::TweenPool>& weak, std::uint32_t index, std::uint32_t generation,
                bool activeOnly, Fn&& fn) -> decltype(fn(std::declval<detail::TweenPool&>(), index)) {
    using R = decltype(fn(std::declval<detail::TweenPool&>(), index));
    std::shared_ptr<detail::TweenPool> pool = weak.lock();
    if (!pool) {
        return R();  // R() rather than R{}: also valid when R is void
    }
    if (activeOnly ? !pool->IsActive(index, generation) : !pool->Exists(index, generation)) {
        return R();
    }
    return fn(*pool, index);
}
}  // namespace

bool TweenHandle::IsActive() const {
    return WithRecord(pool_, index_, generation_, true, [](auto&, std::uint32_t) { return true; });
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    WithRecord(pool_, index_, generation_, true,
               [ease](auto& pool, std::uint32_t i) { pool.Hot(i).ease = ease; });
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    WithRecord(pool_, index_, generation_, true, [seconds](auto& pool, std::uint32_t i) {
        TweenHot& h = pool.Hot(i);
        if ((h.flags & detail::kStarted) == 0) {
            TweenCold& c = pool.Cold(i);
            c.delay = seconds > 0.0f ? seconds : 0.0f;
            h.delayLeft = c.delay;
        }
    });
    return *this;
}

TweenHandle& TweenHandle::SetTag(const void* tag) {
    WithRecord(pool_, index_, generation_, true,
               [tag](auto& pool, std::uint32_t i) { pool.Cold(i).tag = tag; });
    return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
    WithRecord(pool_, index_, generation_, true, [unscaled](auto& pool, std::uint32_t i) {
        TweenHot& h = pool.Hot(i);
        h.flags =
            static_cast<std::uint8_t>(unscaled ? h.flags | detail::kUnscaled : h.flags & ~detail::kUnscaled);
    });
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    WithRecord(pool_, index_, generation_, true, [&callback](auto& pool, std::uint32_t i) {
        TweenCold& c = pool.Cold(i);
        c.callbacks.clear();
        if (callback) {
            c.callbacks.push_back({c.nextCallbackId++, std::move(callback)});
        }
    });
    return *this;
}

TweenCallbackId TweenHandle::AddOnComplete(std::function<void()> callback) {
    return WithRecord(pool_, index_, generation_, true,
                      [&callback](auto& pool, std::uint32_t i) -> TweenCallbackId {
                          if (!callback) {
                              return 0;
                          }
                          TweenCold& c = pool.Cold(i);
                          const TweenCallbackId id = c.nextCallbackId++;
                          c.callbacks.push_back({id, std::move(callback)});
                          return id;
                      });
}

bool TweenHandle::RemoveOnComplete(TweenCallbackId id) {
    return WithRecord(pool_, index_, generation_, false, [id](auto& pool, std::uint32_t i) {
        if (id == 0) {
            return false;
        }
        for (auto& slot : pool.Cold(i).callbacks) {
            if (slot.id == id) {
                slot.id = 0;
                slot.fn = nullptr;
                return true;
            }
        }
        return false;
    });
}

void TweenHandle::Kill(bool complete) {
    WithRecord(pool_, index_, generation_, true,
               [complete](detail::TweenPool& pool, std::uint32_t i) { pool.Finish(i, complete); });
}

float TweenHandle::Duration() const {
    return WithRecord(pool_, index_, generation_, false,
                      [](auto& pool, std::uint32_t i) { return pool.Hot(i).duration; });
}
float TweenHandle::Delay() const {
    return WithRecord(pool_, index_, generation_, false,
                      [](auto& pool, std::uint32_t i) { return pool.Cold(i).delay; });
}
float TweenHandle::Elapsed() const {
    return WithRecord(pool_, index_, generation_, false,
                      [](auto& pool, std::uint32_t i) { return pool.Hot(i).elapsed; });
}
Ease TweenHandle::GetEase() const {
    return WithRecord(pool_, index_, generation_, false,
                      [](auto& pool, std::uint32_t i) { return pool.Hot(i).ease; });
}
const void* TweenHandle::Tag() const {
    return WithRecord(pool_, index_, generation_, false,
                      [](auto& pool, std::uint32_t i) -> const void* { return pool.Cold(i).tag; });
}

// ---- TweenManager ----

namespace {
using detail::Pack;

template <typename T>
std::function<TweenValue()> PackGetter(std::function<T()> getter) {
    if (!getter) {
        return {};
    }
    return [g = std::move(getter)]() { return Pack(g()); };
}
}  // namespace

TweenManager::TweenManager() : pool_(std::make_shared<detail::TweenPool>()) {}

TweenManager::~TweenManager() {
    Detach();  // the frame hook captures this manager
    KillAll(false);
}

namespace {
// Takes a record and sets what every tween starts with; the caller fills in the sink.
std::uint32_t Begin(detail::TweenPool& pool, TweenValue from, std::function<TweenValue()> getter,
                    TweenValue to, float duration, TweenManager::AliveCheck alive, const void* target) {
    const std::uint32_t index = pool.Allocate();
    TweenHot& h = pool.Hot(index);
    TweenCold& c = pool.Cold(index);
    h.state = TweenState::Active;
    h.ease = kDefaultEase;
    h.duration = duration > 0.0f ? duration : 0.0f;  // NaN and negatives finish on the first step
    h.delayLeft = 0;
    h.elapsed = 0;
    h.from = from;
    h.to = to;
    h.flags = static_cast<std::uint8_t>((alive ? detail::kHasAlive : 0) | (getter ? detail::kHasGetter : 0));
    c.delay = 0;
    c.alive = std::move(alive);
    c.getter = std::move(getter);
    c.tag = nullptr;
    c.target = target;
    c.nextCallbackId = 1;
    return index;
}
}  // namespace

TweenHandle TweenManager::Start(TweenValue from, std::function<TweenValue()> getter, TweenValue to,
                                float duration, Setter setter, AliveCheck alive, const void* target) {
    if (SetterEmpty(setter)) {
        throw std::logic_error("TweenManager::Start: a tween needs a setter");
    }
    detail::TweenPool& pool = *pool_;
    const std::uint32_t index = Begin(pool, from, std::move(getter), to, duration, std::move(alive), target);
    TweenManager::Setter& slot = pool.SetterAt(index);
    slot = std::move(setter);
    TweenHot& h = pool.Hot(index);
    h.sink = detail::SinkFor(slot);
    if (slot.index() == 0) {
        h.flags |= detail::kScalar;
    }
    return TweenHandle(pool_, index, pool.Cold(index).generation);
}

TweenHandle TweenManager::StartInline(TweenValue from, TweenValue to, float duration, detail::TweenSink sink,
                                      bool scalar) {
    detail::TweenPool& pool = *pool_;
    const std::uint32_t index = Begin(pool, from, {}, to, duration, {}, nullptr);
    TweenHot& h = pool.Hot(index);
    h.sink = sink;
    if (scalar) {
        h.flags |= detail::kScalar;
    }
    return TweenHandle(pool_, index, pool.Cold(index).generation);
}

TweenHandle TweenManager::StartObject(TweenValue to, float duration, void* object, ObjectId id,
                                      detail::TweenSink::Call set, detail::TweenSink::ScalarCall setScalar,
                                      detail::TweenObjectGetter get, const void* target) {
    detail::TweenPool& pool = *pool_;
    const std::uint32_t index = Begin(pool, {}, {}, to, duration, {}, target);
    detail::TweenObjectSlot& slot = pool.ObjectAt(index);
    slot = {object, id};
    TweenHot& h = pool.Hot(index);
    h.flags |= detail::kHasObject;
    if (setScalar != nullptr) {
        h.flags |= detail::kScalar;
        h.sink.scalarCall = setScalar;
    } else {
        h.sink.call = set;
    }
    const detail::TweenObjectSlot* at = &slot;
    static_assert(sizeof(at) <= detail::TweenSink::kClosureSize);
    std::memcpy(h.sink.closure, &at, sizeof(at));
    pool.Cold(index).objectGetter = get;
    return TweenHandle(pool_, index, pool.Cold(index).generation);
}

TweenHandle TweenManager::Value(float from, float to, float duration, FloatSetter setter) {
    return Start(Pack(from), {}, Pack(to), duration, std::move(setter));
}
TweenHandle TweenManager::Value(Vector2 from, Vector2 to, float duration, Vector2Setter setter) {
    return Start(Pack(from), {}, Pack(to), duration, std::move(setter));
}
TweenHandle TweenManager::Value(Vector3 from, Vector3 to, float duration, Vector3Setter setter) {
    return Start(Pack(from), {}, Pack(to), duration, std::move(setter));
}
TweenHandle TweenManager::Value(Color from, Color to, float duration, ColorSetter setter) {
    return Start(Pack(from), {}, Pack(to), duration, std::move(setter));
}

TweenHandle TweenManager::To(std::function<float()> getter, FloatSetter setter, float to, float duration) {
    return Start({}, PackGetter(std::move(getter)), Pack(to), duration, std::move(setter));
}
TweenHandle TweenManager::To(std::function<Vector2()> getter, Vector2Setter setter, Vector2 to,
                             float duration) {
    return Start({}, PackGetter(std::move(getter)), Pack(to), duration, std::move(setter));
}
TweenHandle TweenManager::To(std::function<Vector3()> getter, Vector3Setter setter, Vector3 to,
                             float duration) {
    return Start({}, PackGetter(std::move(getter)), Pack(to), duration, std::move(setter));
}
TweenHandle TweenManager::To(std::function<Color()> getter, ColorSetter setter, Color to, float duration) {
    return Start({}, PackGetter(std::move(getter)), Pack(to), duration, std::move(setter));
}

void TweenManager::Update(float deltaTime, float unscaledDeltaTime) {
    std::shared_ptr<detail::TweenPool> keep = pool_;  // a callback may destroy this manager
    detail::TweenPool& pool = *keep;
    ++pool.updating;
    // Tweens created during this loop are appended past `count` and first move on the next Update.
    const std::size_t count = pool.active.size();
    const float scaledStep = deltaTime > 0.0f ? deltaTime : 0.0f;  // NaN and negatives stand still
    const float unscaledStep = unscaledDeltaTime > 0.0f ? unscaledDeltaTime : 0.0f;
    pool.StepRun(count, scaledStep, unscaledStep);
    --pool.updating;
    if (pool.updating == 0) {
        pool.Compact();
    }
}

int TweenManager::Kill(const void* tag, bool complete) {
    if (tag == nullptr) {
        return 0;
    }
    std::shared_ptr<detail::TweenPool> keep = pool_;
    detail::TweenPool& pool = *keep;
    int killed = 0;
    ++pool.updating;
    for (std::size_t i = 0; i < pool.active.size(); ++i) {
        const std::uint32_t index = pool.active[i];
        const TweenCold& c = pool.Cold(index);
        if (pool.Hot(index).state == TweenState::Active && (c.tag == tag || c.target == tag)) {
            pool.Finish(index, complete);
            ++killed;
        }
    }
    --pool.updating;
    if (pool.updating == 0) {
        pool.Compact();
    }
    return killed;
}

int TweenManager::KillAll(bool complete) {
    std::shared_ptr<detail::TweenPool> keep = pool_;
    detail::TweenPool& pool = *keep;
    int killed = 0;
    ++pool.updating;
    for (std::size_t i = 0; i < pool.active.size(); ++i) {
        const std::uint32_t index = pool.active[i];
        if (pool.Hot(index).state == TweenState::Active) {
            pool.Finish(index, complete);
            ++killed;
        }
    }
    --pool.updating;
    if (pool.updating == 0) {
        pool.Compact();
    }
    return killed;
}

bool TweenManager::IsTweening(const void* tag) const {
    if (tag == nullptr) {
        return false;
    }
    const detail::TweenPool& pool = *pool_;
    for (std::uint32_t index : pool.active) {
        const TweenCold& c = pool.Cold(index);
        if (pool.Hot(index).state == TweenState::Active && (c.tag == tag || c.target == tag)) {
            return true;
        }
    }
    return false;
}

int TweenManager::ActiveCount() const {
    return pool_->activeCount;
}

void TweenManager::Reserve(std::size_t count) {
    pool_->Grow(count);
}

}  // namespace engine
