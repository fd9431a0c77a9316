/*
 * Passes the tests' pinning request on to the window code.
 */
#include "gl_fixture.h"

#include <platform/desktop/gl_window.h>

namespace platform::desktop::testing {

void PinLoadedLibraries() {
    KeepLoadedLibrariesMapped();
}

}  // namespace platform::desktop::testing
