#include "engine/tween/tween.h"
#include "pack.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

namespace {

enum class TweenState : std::uint8_t { Free, Active, Completing, Dead };

struct CompletionSlot {
    TweenCallbackId id = 0;  // 0: removed
    std::function<void()> fn;
};

struct TweenRecord {
    // Hot data first: what Update reads for every running tween.
    TweenState state = TweenState::Free;
    bool started = false;
    bool unscaled = false;
    Ease ease = kDefaultEase;
    float duration = 0;
    float delay = 0;
    float delayLeft = 0;
    float elapsed = 0;
    TweenValue from;
    TweenValue to;
    TweenManager::Setter setter;
    TweenManager::AliveCheck alive;
    // Cold data.
    std::function<TweenValue()> getter;
    std::vector<CompletionSlot> callbacks;  // keeps its capacity when the record is reused
    const void* tag = nullptr;
    const void* target = nullptr;
    std::uint32_t generation = 1;
    std::uint32_t nextFree = 0;
    TweenCallbackId nextCallbackId = 1;
};

constexpr std::uint32_t kChunkBits = 8;
constexpr std::uint32_t kChunkSize = 1u << kChunkBits;
constexpr std::uint32_t kNoFree = 0xffffffffu;

TweenValue Lerp(const TweenValue& a, const TweenValue& b, float t) {
    TweenValue r;
    for (int i = 0; i < 4; ++i) {
        r.v[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
    }
    return r;
}

void Apply(const TweenManager::Setter& setter, const TweenValue& value) {
    switch (setter.index()) {
        case 0:
            std::get<0>(setter)(value.v[0]);
            break;
        case 1:
            std::get<1>(setter)(Vector2{value.v[0], value.v[1]});
            break;
        case 2:
            std::get<2>(setter)(Vector3{value.v[0], value.v[1], value.v[2]});
            break;
        default:
            std::get<3>(setter)(Color{value.v[0], value.v[1], value.v[2], value.v[3]});
            break;
    }
}

bool SetterEmpty(const TweenManager::Setter& setter) {
    return std::visit([](const auto& fn) { return !static_cast<bool>(fn); }, setter);
}

}  // namespace

// Records live in fixed-size chunks so their addresses stay put while callbacks create new tweens.
struct TweenPool {
    std::vector<std::unique_ptr<TweenRecord[]>> chunks;
    std::uint32_t size = 0;  // records handed out so far (free or not)
    std::uint32_t freeHead = kNoFree;
    std::vector<std::uint32_t> active;  // indices of non-free records, in creation order
    int updating = 0;
    int activeCount = 0;

    TweenRecord& At(std::uint32_t index) { return chunks[index >> kChunkBits][index & (kChunkSize - 1)]; }
    const TweenRecord& At(std::uint32_t index) const {
        return chunks[index >> kChunkBits][index & (kChunkSize - 1)];
    }

    TweenRecord* Find(std::uint32_t index, std::uint32_t generation) {
        if (index >= size) {
            return nullptr;
        }
        TweenRecord& r = At(index);
        return r.generation == generation && r.state != TweenState::Free ? &r : nullptr;
    }
    TweenRecord* FindActive(std::uint32_t index, std::uint32_t generation) {
        TweenRecord* r = Find(index, generation);
        return r != nullptr && r->state == TweenState::Active ? r : nullptr;
    }

    void Grow(std::size_t count) {
        while (chunks.size() * kChunkSize < count) {
            chunks.push_back(std::make_unique<TweenRecord[]>(kChunkSize));
        }
        active.reserve(count);
    }

    std::uint32_t Allocate() {
        std::uint32_t index;
        if (freeHead != kNoFree) {
            index = freeHead;
            freeHead = At(index).nextFree;
        } else {
            if (size == chunks.size() * kChunkSize) {
                chunks.push_back(std::make_unique<TweenRecord[]>(kChunkSize));
            }
            index = size++;
        }
        active.push_back(index);
        ++activeCount;
        return index;
    }

    // Marks a record dead; its slot returns to the free list at the next compaction, so an index never
    // appears twice in `active` even when a tween is killed and another created within one Update.
    void MarkDead(TweenRecord& r) {
        if (r.state == TweenState::Active) {
            --activeCount;
        }
        r.state = TweenState::Dead;
    }

    void Release(TweenRecord& r, std::uint32_t index) {
        r.state = TweenState::Free;
        ++r.generation;
        r.setter = TweenManager::FloatSetter{};
        r.alive = nullptr;
        r.getter = nullptr;
        r.callbacks.clear();
        r.tag = nullptr;
        r.target = nullptr;
        r.nextFree = freeHead;
        freeHead = index;
    }

    void Compact() {
        std::size_t out = 0;
        for (std::size_t i = 0; i < active.size(); ++i) {
            const std::uint32_t index = active[i];
            TweenRecord& r = At(index);
            if (r.state == TweenState::Dead) {
                Release(r, index);
            } else {
                active[out++] = index;
            }
        }
        active.resize(out);
    }

    // Writes the end value (when asked) and runs the completion callbacks once.
    void Finish(TweenRecord& r, bool complete) {
        if (r.state != TweenState::Active) {
            return;
        }
        --activeCount;
        if (!complete) {
            r.state = TweenState::Dead;
            return;
        }
        r.state = TweenState::Completing;
        if (r.alive && !r.alive()) {
            r.state = TweenState::Dead;
            return;
        }
        Apply(r.setter, r.to);
        ++updating;  // callbacks may kill or create tweens; keep slots from being recycled meanwhile
        for (std::size_t i = 0; i < r.callbacks.size(); ++i) {
            if (r.callbacks[i].id == 0) {
                continue;
            }
            // Moved out first: a callback that adds callbacks may reallocate the vector under it.
            // The id stays until the call returns, so a callback can still remove itself.
            std::function<void()> fn = std::move(r.callbacks[i].fn);
            if (fn) {
                fn();
            }
            r.callbacks[i].id = 0;
        }
        --updating;
        r.state = TweenState::Dead;
    }
};

}  // namespace detail

using detail::Apply;
using detail::SetterEmpty;
using detail::TweenRecord;
using detail::TweenState;

// ---- TweenHandle ----

namespace {
template <typename Fn>
auto WithRecord(const std::weak_ptr<detail::TweenPool>& weak, std::uint32_t index, std::uint32_t generation,
                bool activeOnly, Fn&& fn)
    -> decltype(fn(std::declval<detail::TweenPool&>(), std::declval<TweenRecord&>())) {
    using R = decltype(fn(std::declval<detail::TweenPool&>(), std::declval<TweenRecord&>()));
    std::shared_ptr<detail::TweenPool> pool = weak.lock();
    if (!pool) {
        return R();  // R() rather than R{}: also valid when R is void
    }
    TweenRecord* r = activeOnly ? pool->FindActive(index, generation) : pool->Find(index, generation);
    if (r == nullptr) {
        return R();
    }
    return fn(*pool, *r);
}
}  // namespace

bool TweenHandle::IsActive() const {
    return WithRecord(pool_, index_, generation_, true, [](auto&, TweenRecord&) { return true; });
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    WithRecord(pool_, index_, generation_, true, [ease](auto&, TweenRecord& r) { r.ease = ease; });
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    WithRecord(pool_, index_, generation_, true, [seconds](auto&, TweenRecord& r) {
        if (!r.started) {
            r.delay = seconds > 0.0f ? seconds : 0.0f;
            r.delayLeft = r.delay;
        }
    });
    return *this;
}

TweenHandle& TweenHandle::SetTag(const void* tag) {
    WithRecord(pool_, index_, generation_, true, [tag](auto&, TweenRecord& r) { r.tag = tag; });
    return *this;
}

TweenHandle& TweenHandle::SetUnscaledTime(bool unscaled) {
    WithRecord(pool_, index_, generation_, true,
               [unscaled](auto&, TweenRecord& r) { r.unscaled = unscaled; });
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    WithRecord(pool_, index_, generation_, true, [&callback](auto&, TweenRecord& r) {
        r.callbacks.clear();
        if (callback) {
            r.callbacks.push_back({r.nextCallbackId++, std::move(callback)});
        }
    });
    return *this;
}

TweenCallbackId TweenHandle::AddOnComplete(std::function<void()> callback) {
    return WithRecord(pool_, index_, generation_, true,
                      [&callback](auto&, TweenRecord& r) -> TweenCallbackId {
                          if (!callback) {
                              return 0;
                          }
                          const TweenCallbackId id = r.nextCallbackId++;
                          r.callbacks.push_back({id, std::move(callback)});
                          return id;
                      });
}

bool TweenHandle::RemoveOnComplete(TweenCallbackId id) {
    return WithRecord(pool_, index_, generation_, false, [id](auto&, TweenRecord& r) {
        if (id == 0) {
            return false;
        }
        for (auto& slot : r.callbacks) {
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
               [complete](detail::TweenPool& pool, TweenRecord& r) { pool.Finish(r, complete); });
}

float TweenHandle::Duration() const {
    return WithRecord(pool_, index_, generation_, false, [](auto&, TweenRecord& r) { return r.duration; });
}
float TweenHandle::Delay() const {
    return WithRecord(pool_, index_, generation_, false, [](auto&, TweenRecord& r) { return r.delay; });
}
float TweenHandle::Elapsed() const {
    return WithRecord(pool_, index_, generation_, false, [](auto&, TweenRecord& r) { return r.elapsed; });
}
Ease TweenHandle::GetEase() const {
    return WithRecord(pool_, index_, generation_, false, [](auto&, TweenRecord& r) { return r.ease; });
}
const void* TweenHandle::Tag() const {
    return WithRecord(pool_, index_, generation_, false,
                      [](auto&, TweenRecord& r) -> const void* { return r.tag; });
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

TweenHandle TweenManager::Start(TweenValue from, std::function<TweenValue()> getter, TweenValue to,
                                float duration, Setter setter, AliveCheck alive, const void* target) {
    if (SetterEmpty(setter)) {
        throw std::logic_error("TweenManager::Start: a tween needs a setter");
    }
    detail::TweenPool& pool = *pool_;
    const std::uint32_t index = pool.Allocate();
    TweenRecord& r = pool.At(index);
    r.state = TweenState::Active;
    r.started = false;
    r.unscaled = false;
    r.ease = kDefaultEase;
    r.duration = duration > 0.0f ? duration : 0.0f;  // NaN and negatives finish on the first step
    r.delay = 0;
    r.delayLeft = 0;
    r.elapsed = 0;
    r.from = from;
    r.to = to;
    r.setter = std::move(setter);
    r.alive = std::move(alive);
    r.getter = std::move(getter);
    r.tag = nullptr;
    r.target = target;
    r.nextCallbackId = 1;
    return TweenHandle(pool_, index, r.generation);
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
    for (std::size_t i = 0; i < count; ++i) {
        TweenRecord& r = pool.At(pool.active[i]);
        if (r.state != TweenState::Active) {
            continue;
        }
        if (r.alive && !r.alive()) {
            pool.MarkDead(r);
            continue;
        }
        float step = r.unscaled ? unscaledDeltaTime : deltaTime;
        if (!(step > 0.0f)) {
            step = 0.0f;
        }
        if (r.delayLeft > 0.0f) {
            r.delayLeft -= step;
            if (r.delayLeft > 0.0f) {
                continue;
            }
            step = -r.delayLeft;  // the part of this frame past the delay counts toward the tween
            r.delayLeft = 0.0f;
        }
        if (!r.started) {
            r.started = true;
            if (r.getter) {
                r.from = r.getter();
                if (r.state != TweenState::Active) {
                    continue;  // the getter killed its own tween
                }
            }
        }
        r.elapsed += step;
        const bool done = r.elapsed >= r.duration;
        if (done) {
            r.elapsed = r.duration;
            pool.Finish(r, true);
            continue;
        }
        Apply(r.setter, detail::Lerp(r.from, r.to, EaseValue(r.ease, r.elapsed / r.duration)));
    }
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
        TweenRecord& r = pool.At(pool.active[i]);
        if (r.state == TweenState::Active && (r.tag == tag || r.target == tag)) {
            pool.Finish(r, complete);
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
        TweenRecord& r = pool.At(pool.active[i]);
        if (r.state == TweenState::Active) {
            pool.Finish(r, complete);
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
        const TweenRecord& r = pool.At(index);
        if (r.state == TweenState::Active && (r.tag == tag || r.target == tag)) {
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
