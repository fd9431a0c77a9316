#pragma once
// Material blits into render textures, drawn with OpenGL: the engine's blit handler on the desktop.
//
// Render textures keep their pixels on the CPU (the engine reads them back with GetPixel), so a blit
// uploads what it reads, draws into a GL texture of the target's size and reads the result back into the
// target. A blit that reads the texture it draws into ("_BlendTex" = the target) is therefore safe here:
// the picture read is the one from before the blit.
//
// What it draws: no material, the source stretched over the target (bilinear); the "BlitTexture" stamp,
// the "_BlendTex" picture with "_RenderTex" (else the source) × "_Color" laid over it where "_Texture_ST"
// puts it (offset of the stamp's centre from the target's centre and the stamp's size, both in target
// fractions), blended by the stamp's alpha. Any other shader is not drawn (false, one error per name).
//
// Ownership: owns its GL program, textures and frame buffer; needs the GL context it was created on to
// be current for every call and to outlive it. Main thread only.

#include <engine/render/graphics.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::desktop {

class GlBlitter {
  public:
    static std::unique_ptr<GlBlitter> Create(bool gles, std::string& error);
    ~GlBlitter();
    GlBlitter(const GlBlitter&) = delete;
    GlBlitter& operator=(const GlBlitter&) = delete;

    // True when it drew into the record's target.
    bool Blit(const engine::BlitRecord& record);
    // Installs this blitter as the engine's blit handler; the destructor removes it again.
    void Install();

  private:
    GlBlitter() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool installed_ = false;
};

}  // namespace platform::desktop
