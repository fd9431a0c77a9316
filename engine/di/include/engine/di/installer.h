#pragma once
// An installer adds one module's bindings to a container. Installers run in the order they are given;
// one may run another in the same container with container.Install<Other>() or Install(other).
// The installer object only needs to live while InstallBindings runs.

#include <engine/di/container.h>

namespace engine::di {

class Installer {
  public:
    virtual ~Installer() = default;
    virtual void InstallBindings(Container& container) = 0;
};

}  // namespace engine::di
