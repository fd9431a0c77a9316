// Private to engine/tween: the typed values a tween animates, laid into TweenValue's four components.
#pragma once

#include <engine/math.h>

#include "engine/tween/tween.h"

namespace engine::detail {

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

}  // namespace engine::detail
