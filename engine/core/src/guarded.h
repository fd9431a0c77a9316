// Private to engine/core: runs user code (component callbacks, hooks) so that a throw is logged and the
// caller's loop carries on.
#pragma once

#include <engine/log.h>

#include <exception>
#include <string>
#include <string_view>

namespace engine::detail {

template <typename Fn>
void Guarded(std::string_view what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        log::Error(std::string(what) + " failed: " + e.what());
    } catch (...) {
        log::Error(std::string(what) + " failed with an unknown exception");
    }
}

}  // namespace engine::detail
