#pragma once
// The shader combinations the game's scenes draw with, for the desktop renderer's warm-up. Header only:
// for the programs that link the desktop platform (drillrun, the render benchmark), not the game library.
#include <platform/desktop/gl_renderer.h>

#include <vector>

namespace drill {

// Linear fog is always on (the art kit's look and the run camera set it), and surfaces come lit or
// unlit, textured or plain. Built behind the splash, so the first frames of the first run compile nothing.
inline std::vector<platform::desktop::MeshVariant> GameMeshVariants() {
    std::vector<platform::desktop::MeshVariant> variants;
    for (bool textured : {false, true}) {
        for (bool lit : {false, true}) {
            platform::desktop::MeshVariant v;
            v.textured = textured;
            v.lit = lit;
            v.fog = platform::desktop::FogMode::Linear;
            variants.push_back(v);
        }
    }
    return variants;
}

}  // namespace drill
