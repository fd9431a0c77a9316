/*
 * Renders one frame of the scenes into an offscreen window and reads it back as an image, which
 * can then be written out as a PNG. RenderScreenshot builds on RenderFrame, and both report
 * failure by returning false with the reason in error.
 */
#include <platform/desktop/screenshot.h>

#include <platform/desktop/gl_renderer.h>
#include <platform/desktop/gl_window.h>
#include <platform/desktop/scene_renderer.h>

#include <engine/log.h>

#include <dlfcn.h>
#include <link.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::desktop {
// Pins the shared libraries loaded at the time of the call, so a later dlclose cannot unmap them.
// RTLD_NOLOAD finds only what is already loaded, and RTLD_NODELETE makes it stay.
void KeepLoadedLibrariesMapped() {
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program is normally listed with an empty name and needs no pinning.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            }
            // A nonzero result would end the walk early.
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

bool RenderFrame(engine::SceneManager& scenes, int width, int height, Image& frame, std::string& error,
                 const SceneRenderer::SpriteResolver& sprites) {
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.mode = DisplayMode::Offscreen;
    std::unique_ptr<GlWindow> window = GlWindow::Create(options, error);
    if (!window) {
        return false;
    }
    // GL objects go before the context that owns them.
    std::unique_ptr<GlRenderer> renderer = GlRenderer::Create(window->IsGles(), error);
    if (!renderer) {
        return false;
    }
    // Runs once window and renderer exist, so libraries brought in by creating them are included,
    // and before either is torn down.
    KeepLoadedLibrariesMapped();
    {
        // Scoped so the scene renderer, built on *renderer, is destroyed before renderer.reset().
        SceneRenderer sceneRenderer(*renderer);
        if (sprites) {
            sceneRenderer.SetSpriteResolver(sprites);
        }
        sceneRenderer.Render(scenes, width, height);
        renderer->EndFrame(false);
        frame = renderer->ReadFrame();
    }
    renderer.reset();
    if (frame.Empty()) {
        error = "nothing was rendered";
        return false;
    }
    return true;
}

bool RenderScreenshot(engine::SceneManager& scenes, int width, int height, const std::string& path,
                      std::string& error, const SceneRenderer::SpriteResolver& sprites) {
    Image frame;
    if (!RenderFrame(scenes, width, height, frame, error, sprites)) {
        error = "cannot render the screenshot " + path + ": " + error;
        return false;
    }
    if (!WritePng(path, frame, error)) {
        return false;
    }
    engine::log::Info("screenshot written: " + path);
    return true;
}

}  // namespace platform::desktop
