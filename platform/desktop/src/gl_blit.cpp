/*
 * Carries out the engine's blits on the GPU and writes the result back into the target's CPU
 * pixels. Once Install has registered the handler, a blit record arrives in Blit, which uploads
 * the source and the optional blend picture, draws one full-screen quad into a private texture,
 * reads it back and stores it pixel by pixel. Without a material it is a plain copy; with a
 * BlitTexture material the source is stamped over the blend picture. The GL objects in Impl are
 * reused between blits and need the GL context current.
 */
#include <platform/desktop/gl_blit.h>

#include "gl_program.h"

#include <epoxy/gl.h>

#include <engine/log.h>
#include <engine/render/shader.h>
#include <engine/render/texture.h>

#include <algorithm>
#include <array>

namespace platform::desktop {

namespace {

// With uStamp 0 the source is copied. Otherwise the stamp is placed by uST: an offset of (0.25, 0)
// and a size of (0.5, 0.5) put its centre at (0.75, 0.5) and cover x from 0.5 to 1. Outside the
// stamp the base shows through. Size uses its absolute value with a tiny floor, so negative sizes
// do not mirror and zero does not divide by zero. Alphas of 0.5 over 0.5 give 0.75.
constexpr const char* kBlitFs = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform sampler2D uBlend;
uniform int uStamp;
uniform vec4 uST;     // stamp centre offset from the target's centre (xy) and stamp size (zw)
uniform vec4 uColor;
out vec4 oColor;
void main() {
    if (uStamp == 0) {
        oColor = texture(uSource, vUv);
        return;
    }
    vec4 base = texture(uBlend, vUv);
    vec2 suv = (vUv - 0.5 - uST.xy) / max(abs(uST.zw), vec2(1e-6)) + 0.5;
    vec4 stamp = vec4(0.0);
    if (suv.x >= 0.0 && suv.x <= 1.0 && suv.y >= 0.0 && suv.y <= 1.0) {
        stamp = texture(uSource, suv) * uColor;
    }
    oColor = vec4(mix(base.rgb, stamp.rgb, stamp.a), base.a + stamp.a * (1.0 - base.a));
}
)";

// The pixels of a texture the engine keeps on the CPU, bottom row first; null when it has none.
const std::vector<engine::Color32>* PixelsOf(const engine::Texture* texture) {
    // A dynamic_cast of null is null, so a missing texture falls through to the null result. The
    // returned pointer refers to the texture's own storage and copies nothing.
    if (const auto* t2d = dynamic_cast<const engine::Texture2D*>(texture)) {
        return &t2d->Pixels32();
    }
    if (const auto* rt = dynamic_cast<const engine::RenderTexture*>(texture)) {
        return &rt->Pixels32();
    }
    return nullptr;
}

}  // namespace

// Names start at 0, which the glDelete calls ignore, so the destructor also cleans up after a
// Create that stopped halfway.
struct GlBlitter::Impl {
    GLuint program = 0;
    GLint uSource = -1, uBlend = -1, uStamp = -1, uST = -1, uColor = -1;
    GLuint vao = 0, vbo = 0, fbo = 0;
    GLuint sourceTex = 0, blendTex = 0, targetTex = 0;
    // Size that targetTex currently has storage for; Blit reallocates only when a target of
    // another size comes.
    int targetW = 0, targetH = 0;
    std::vector<std::string> refused;  // shaders already reported as not drawable
    // Kept between blits to reuse its memory.
    std::vector<engine::Color32> readback;

    ~Impl() {
        glDeleteProgram(program);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteFramebuffers(1, &fbo);
        const GLuint textures[] = {sourceTex, blendTex, targetTex};
        glDeleteTextures(3, textures);
    }

    // Uploads a texture's pixels; false when it has none.
    static bool Upload(GLuint tex, const engine::Texture* texture) {
        const std::vector<engine::Color32>* pixels = PixelsOf(texture);
        // GL reads width times height pixels from the pointer, so a shorter buffer is refused
        // rather than read past its end.
        if (pixels == nullptr || texture->Width() <= 0 || texture->Height() <= 0 ||
            pixels->size() < static_cast<std::size_t>(texture->Width()) * texture->Height()) {
            return false;
        }
        // Binds to whichever texture unit is active, so the caller selects the unit first.
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels->data());
        return true;
    }
};

// Returns null with the reason in error if the program does not link or GL reports an error. The
// blitter takes no blits until Install is called.
std::unique_ptr<GlBlitter> GlBlitter::Create(bool gles, std::string& error) {
    std::unique_ptr<GlBlitter> b(new GlBlitter());
    b->impl_ = std::make_unique<Impl>();
    Impl& d = *b->impl_;
    const char* prefix = gl::ShaderPrefix(gles);
    d.program = gl::LinkProgram(prefix, gl::kFullScreenVs, kBlitFs, "blit", error);
    if (d.program == 0) {
        return nullptr;
    }
    d.uSource = glGetUniformLocation(d.program, "uSource");
    d.uBlend = glGetUniformLocation(d.program, "uBlend");
    d.uStamp = glGetUniformLocation(d.program, "uStamp");
    d.uST = glGetUniformLocation(d.program, "uST");
    d.uColor = glGetUniformLocation(d.program, "uColor");
    // Two triangles that cover clip space from -1 to 1 in both directions.
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &d.vao);
    glGenBuffers(1, &d.vbo);
    glBindVertexArray(d.vao);
    glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    glGenFramebuffers(1, &d.fbo);
    for (GLuint* tex : {&d.sourceTex, &d.blendTex, &d.targetTex}) {
        glGenTextures(1, tex);
        glBindTexture(GL_TEXTURE_2D, *tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The default minifying filter expects mipmaps, and none are uploaded, so without this
        // line the textures would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        error = "GL error " + std::to_string(err) + " while creating the blitter's objects";
        return nullptr;
    }
    return b;
}

// The handler holds this pointer, so it must go before the object does. A blitter that was never
// installed leaves the current handler alone.
GlBlitter::~GlBlitter() {
    if (installed_) {
        engine::Graphics::SetBlitHandler({});
    }
}

// Captures this, so the blitter has to stay at the same address while it is installed.
void GlBlitter::Install() {
    engine::Graphics::SetBlitHandler([this](const engine::BlitRecord& record) { return Blit(record); });
    installed_ = true;
}

// True means the target's pixels were replaced; false means that nothing was drawn.
bool GlBlitter::Blit(const engine::BlitRecord& record) {
    Impl& d = *impl_;
    if (!record.target || record.target->Width() <= 0 || record.target->Height() <= 0) {
        return false;
    }
    // Looked up once and kept, as the names do not change between blits.
    static const int kRenderTex = engine::Shader::PropertyToID("_RenderTex");
    static const int kBlendTex = engine::Shader::PropertyToID("_BlendTex");
    static const int kTextureST = engine::Shader::PropertyToID("_Texture_ST");
    static const int kColor = engine::Shader::PropertyToID("_Color");
    const engine::Texture* source = record.source.get();
    bool stamp = false;
    // Defaults for a material that leaves them out: the stamp is centred, fills the target and
    // keeps its colours.
    engine::Vector4 st{0, 0, 1, 1};
    engine::Color color = engine::Color::White();
    const engine::Texture* blend = nullptr;
    if (record.material) {
        const std::string& shader = record.material->GetShader()->Name();
        if (shader != "BlitTexture") {
            // Logged once per shader name, so a blit repeated in every frame does not flood the
            // log.
            if (std::find(d.refused.begin(), d.refused.end(), shader) == d.refused.end()) {
                d.refused.push_back(shader);
                engine::log::Error("blit: shader \"" + shader +
                                   "\" has no desktop program; the target is left as it is");
            }
            return false;
        }
        const engine::ShaderProperties& p = record.material->Properties();
        stamp = true;
        // The material's own texture takes precedence over the record's source.
        if (p.HasTexture(kRenderTex)) {
            source = p.GetTexture(kRenderTex).get();
        }
        blend = p.GetTexture(kBlendTex).get();
        if (p.HasVector(kTextureST)) {
            st = p.GetVector(kTextureST);
        }
        if (p.HasVector(kColor)) {
            color = p.GetColor(kColor);
        }
    }
    engine::RenderTexture& target = *record.target;
    target.Create();
    // Read everything before the target is written: the blend picture may be the target itself.
    glActiveTexture(GL_TEXTURE0);
    const bool haveSource = source != nullptr && Impl::Upload(d.sourceTex, source);
    // A plain copy needs a source. A stamp without one goes on with a transparent source, which
    // leaves just the blend picture.
    if (!haveSource && !stamp) {
        return false;
    }
    glActiveTexture(GL_TEXTURE1);
    if (!stamp || blend == nullptr || !Impl::Upload(d.blendTex, blend)) {
        // No picture to blend over: a transparent one.
        const engine::Color32 clear{0, 0, 0, 0};
        glBindTexture(GL_TEXTURE_2D, d.blendTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &clear);
    }
    glActiveTexture(GL_TEXTURE0);
    if (!haveSource) {
        const engine::Color32 clear{0, 0, 0, 0};
        glBindTexture(GL_TEXTURE_2D, d.sourceTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &clear);
    }

    GLint previousFbo = 0;
    GLint previousViewport[4] = {};
    // Saved because a blit can come while the renderer has its own framebuffer bound. Only these
    // two are put back; code that draws afterwards has to set blending, depth test, scissor and
    // program itself.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFbo);
    glGetIntegerv(GL_VIEWPORT, previousViewport);
    const int w = target.Width(), h = target.Height();
    glBindTexture(GL_TEXTURE_2D, d.targetTex);
    if (w != d.targetW || h != d.targetH) {
        // Allocates without contents, since the quad below covers every pixel.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        d.targetW = w;
        d.targetH = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.targetTex, 0);
    bool drew = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (drew) {
        glViewport(0, 0, w, h);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(d.program);
        glUniform1i(d.uSource, 0);
        glUniform1i(d.uBlend, 1);
        glUniform1i(d.uStamp, stamp ? 1 : 0);
        glUniform4f(d.uST, st.x, st.y, st.z, st.w);
        glUniform4f(d.uColor, color.r, color.g, color.b, color.a);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, d.blendTex);
        glActiveTexture(GL_TEXTURE0);
        // Needed again because binding targetTex above replaced the source on unit 0; the shader
        // would otherwise sample the texture it is drawing into.
        glBindTexture(GL_TEXTURE_2D, d.sourceTex);
        glBindVertexArray(d.vao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
        d.readback.resize(static_cast<std::size_t>(w) * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Waits for the GPU to finish and returns the bottom row first, the order in which Upload
        // sent the pixels.
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, d.readback.data());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const engine::Color32 c = d.readback[static_cast<std::size_t>(y) * w + x];
                // Bytes become fractions of one: 255 gives 1.0 and 51 gives 0.2.
                target.SetPixel(x, y, engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
            }
        }
    } else {
        engine::log::Error("blit: the " + std::to_string(w) + "x" + std::to_string(h) +
                           " target frame buffer is incomplete; nothing drawn");
    }
    // Runs after an incomplete framebuffer too, so the caller's framebuffer and viewport return
    // either way.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFbo));
    glViewport(previousViewport[0], previousViewport[1], previousViewport[2], previousViewport[3]);
    return drew;
}

}  // namespace platform::desktop
