#pragma once
// Identity of engine objects (GameObjects and Components) and references that cannot dangle.
//
// Every Object gets an ObjectId: a slot index plus a generation. When the engine destroys the object
// (its OnDestroy has run, or it is freed) the slot's generation moves on, so an old id, and every
// WeakRef built from it, reports the object gone instead of pointing at freed memory or at a newer
// object that reuses the slot. Index 0 means "no object".
//
// Ownership: ids and WeakRefs own nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    explicit constexpr operator bool() const { return index != 0; }
    constexpr bool operator==(const ObjectId&) const = default;
};

namespace detail {
ObjectId AcquireObjectId();
void ReleaseObjectId(ObjectId id);

// The id table as hot loops read it: per slot, the generation of the object living there, or 0 when
// the slot is free. Kept up to date by the table in object.cpp; inline so that a check per object per
// frame (tweens, WeakRef) costs one load rather than a call into this module.
struct LiveIdView {
    const std::uint32_t* current = nullptr;
    std::size_t size = 0;
};
extern LiveIdView liveIds;

inline bool IsObjectAlive(ObjectId id) {
    // Generation 0 never names a live object, so a free slot (0) never matches a real id.
    return id.generation != 0 && id.index < liveIds.size && liveIds.current[id.index] == id.generation;
}
// Objects holding an id right now, for leak reports at shutdown.
std::size_t LiveObjectCount();
}  // namespace detail

// Base of GameObject and Component. Not copyable or movable: its address is its identity.
class Object {
  public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    ObjectId Id() const { return id_; }
    // False once the engine has destroyed the object (it may still be in memory until the frame ends).
    bool IsAlive() const { return detail::IsObjectAlive(id_); }

  protected:
    Object() : id_(detail::AcquireObjectId()) {}
    // Called by the engine when the object is destroyed, before its memory is released.
    void ReleaseId();

  private:
    ObjectId id_;
};

// A reference to an Object (or subclass) that knows when its target is gone. Get() returns null once
// the target was destroyed, even if a newer object took over its slot.
template <typename T>
class WeakRef {
  public:
    WeakRef() = default;
    WeakRef(T* target) : ptr_(target), id_(target ? target->Id() : ObjectId{}) {}  // NOLINT: implicit
    WeakRef(T& target) : ptr_(&target), id_(target.Id()) {}                        // NOLINT: implicit

    T* Get() const { return detail::IsObjectAlive(id_) ? ptr_ : nullptr; }
    bool Expired() const { return Get() == nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    ObjectId Id() const { return id_; }
    void Reset() { *this = WeakRef(); }

    friend bool operator==(const WeakRef& a, const WeakRef& b) { return a.id_ == b.id_; }

  private:
    T* ptr_ = nullptr;
    ObjectId id_{};
};

}  // namespace engine
