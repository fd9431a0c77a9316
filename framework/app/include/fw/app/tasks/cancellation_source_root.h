#pragma once
// One application-wide cancellation source for flows that belong to no scene.
//
// Lifetime: created on first use, lives until the process exits. Nothing cancels it, so its token never
// reports cancellation; it exists so that "no token given" has one well-defined meaning.

#include <engine/tasks/cancellation.h>

namespace fw::app {

class CancellationSourceRoot {
  public:
    static engine::CancellationToken Token();
};

}  // namespace fw::app
