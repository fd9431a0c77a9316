#pragma once
// A picture of the loaded scenes without a window: for runs driven by another backend (the headless one
// on virtual time, say) that still want to show what a player would see at their end.

#include <platform/desktop/image.h>
#include <platform/desktop/scene_renderer.h>

#include <engine/core/scene.h>

#include <string>

namespace platform::desktop {

// Renders the scenes once, off-screen, at width x height pixels, and writes the frame as a PNG. False, with
// `error` naming what failed (no GL context, the file), when it could not.
// Renders the scenes once, off-screen, into `frame` (RGBA, top row first as a PNG stores it).
// `sprites` resolves UI sprite names (empty: the built-in shapes only).
bool RenderFrame(engine::SceneManager& scenes, int width, int height, Image& frame, std::string& error,
                 const SceneRenderer::SpriteResolver& sprites = {});

bool RenderScreenshot(engine::SceneManager& scenes, int width, int height, const std::string& path,
                      std::string& error, const SceneRenderer::SpriteResolver& sprites = {});

}  // namespace platform::desktop
