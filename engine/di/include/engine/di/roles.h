#pragma once
// The roles the container drives. A service bound to a role (Bind<IInitializable, ...>().To<Service>())
// is called by the container that owns its binding: Initialize once right after that container is built,
// the tick roles every frame or fixed step while it lives, Dispose once when it is torn down.

namespace engine::di {

class IInitializable {
  public:
    virtual ~IInitializable() = default;
    virtual void Initialize() = 0;
};

class ITickable {
  public:
    virtual ~ITickable() = default;
    virtual void Tick() = 0;
};

class ILateTickable {
  public:
    virtual ~ILateTickable() = default;
    virtual void LateTick() = 0;
};

class IFixedTickable {
  public:
    virtual ~IFixedTickable() = default;
    virtual void FixedTick() = 0;
};

class IDisposable {
  public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace engine::di
