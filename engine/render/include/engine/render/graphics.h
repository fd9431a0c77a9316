#pragma once
// Drawing into render textures outside a camera: blits.

#include <engine/render/material.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace engine {

class Texture;
class RenderTexture;

// One blit as the engine saw it: what was drawn into what, and the material's values at that moment.
struct BlitRecord {
    std::shared_ptr<Texture> source;
    std::shared_ptr<RenderTexture> target;
    std::optional<Material> material;
};

// Process-wide. A backend that can run shaders installs a handler that draws blits for real; without one
// (headless), a blit without a material copies the source's pixels into the target (nearest sampling,
// stretched to fit), and a blit with a material, which only a shader can carry out, leaves the pixels as
// they are. Either way the blit is recorded: the last kHistory blits stay readable for tests and tools.
class Graphics {
  public:
    static constexpr std::size_t kHistory = 32;
    // Returns true when it drew into the target.
    using BlitHandler = std::function<bool(const BlitRecord&)>;

    static bool Blit(std::shared_ptr<Texture> source, std::shared_ptr<RenderTexture> target,
                     const Material* material = nullptr);
    static void SetBlitHandler(BlitHandler handler);
    static const std::deque<BlitRecord>& History();
    static void ClearHistory();
};

}  // namespace engine
