/*
 * Draws 3D cameras and 2D canvases into an off-screen frame buffer with OpenGL, then shows that
 * picture in the window or reads it back. A frame runs from BeginFrame through camera and canvas
 * passes to EndFrame. DrawMesh and DrawVignette only queue; EndCamera sorts and draws the queue.
 * Canvas calls gather quads, which FlushUi sends when the texture changes or the canvas ends.
 * Light, fog, shading and tint stay in Impl until replaced and are read when EndCamera runs.
 * Meshes and textures are cached on the GPU by id and version.
 */
#include <platform/desktop/gl_renderer.h>

#include "gl_program.h"

#include <epoxy/gl.h>

#include <engine/log.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform::desktop {

using engine::Color;
using engine::Matrix4x4;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

namespace {

// Shader bodies shared by desktop GL 3.3 and GLES 3.0; only the version line differs.
// The mesh program is compiled per combination of the features a draw uses (MeshFeature bits turned
// into #defines), so a fragment never pays for a texture, fog mode, grading or grey it does not have: the
// software rasteriser runs every instruction of the shader for every pixel, branches included.
// Diffuse light is worked out per vertex: the art is low-poly with flat or gently curved normals, where
// it looks the same and costs a fraction of a per-pixel normalize.
constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec4 uColor;
out vec4 vColor;
#ifdef TEXTURED
uniform vec4 uTexST;
out vec2 vUv;
#endif
#ifdef LIT
uniform mat3 uNormalMat;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec3 vLight;
#endif
#ifdef EYE
out vec3 vEye;  // from the camera, interpolated as a vector: its length is not linear across a face
#endif
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
#ifdef EYE
    vEye = world.xyz - uCamPos;
#endif
#ifdef TEXTURED
    vUv = aUv * uTexST.xy + uTexST.zw;
#endif
    vColor = aColor * uColor;
#ifdef LIT
    vec3 n = normalize(uNormalMat * aNormal);
    vLight = uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
#endif
    gl_Position = uViewProj * world;
}
)";

// The steps run in a fixed order: texture and colour, grey, light, distance fog, screen-space fog,
// colour table, global grey, tint. Linear fog with start 10, end 50 and a surface 20 away gives
// (50 - 20) / 40 = 0.75, so three quarters of the surface colour remain. In the colour table with
// 16 colours per axis, a blue of 0.5 becomes 7.5, so slices 7 and 8 are read and mixed half and
// half.
constexpr const char* kMeshFs = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#ifdef LIT
in vec3 vLight;
#endif
#ifdef EYE
in vec3 vEye;
#endif
uniform vec4 uFogParams;  // density, start, end
uniform vec3 uFogColor;
uniform float uGray;
uniform vec3 uFogTop;
uniform vec3 uFogBottom;
uniform vec2 uSsFogParams;  // start, length
uniform vec4 uViewportPx;   // x, y, width, height
uniform sampler2D uLut;
uniform vec3 uLutParams;    // colours per axis, intensity
uniform float uGlobalGray;
uniform vec4 uTint;         // a flat colour laid over the whole scene (rgb, amount)
out vec4 oColor;
void main() {
#ifdef TEXTURED
    vec4 albedo = texture(uTex, vUv) * vColor;
#else
    vec4 albedo = vColor;
#endif
    vec3 rgb = albedo.rgb;
#ifdef GRAY
    rgb = mix(rgb, vec3(dot(rgb, vec3(0.299, 0.587, 0.114))), uGray);
#endif
#ifdef LIT
    rgb *= vLight;
#endif
#if FOG == 1
    float f = (uFogParams.z - length(vEye)) / max(uFogParams.z - uFogParams.y, 1e-4);
    rgb = mix(uFogColor, rgb, clamp(f, 0.0, 1.0));
#elif FOG == 2
    rgb = mix(uFogColor, rgb, clamp(exp(-uFogParams.x * length(vEye)), 0.0, 1.0));
#elif FOG == 3
    float k = uFogParams.x * length(vEye);
    rgb = mix(uFogColor, rgb, clamp(exp(-k * k), 0.0, 1.0));
#endif
#ifdef SS_FOG
    float amount = clamp((length(vEye) - uSsFogParams.x) / max(uSsFogParams.y, 1e-4), 0.0, 1.0);
    float up = clamp((gl_FragCoord.y - uViewportPx.y) / max(uViewportPx.w, 1.0), 0.0, 1.0);
    rgb = mix(rgb, mix(uFogBottom, uFogTop, up), amount);
#endif
#ifdef LUT
    // Two slices of the strip around blue, each sampled at the texel centre of red and green.
    float n = uLutParams.x;
    vec3 c = clamp(rgb, 0.0, 1.0) * (n - 1.0);
    float b0 = floor(c.b);
    float b1 = min(b0 + 1.0, n - 1.0);
    float v = (c.g + 0.5) / n;
    vec3 lo = texture(uLut, vec2((b0 * n + c.r + 0.5) / (n * n), v)).rgb;
    vec3 hi = texture(uLut, vec2((b1 * n + c.r + 0.5) / (n * n), v)).rgb;
    rgb = mix(rgb, mix(lo, hi, c.b - b0), uLutParams.y);
#endif
#ifdef GLOBAL_GRAY
    rgb = mix(rgb, vec3(dot(rgb, vec3(0.299, 0.587, 0.114))), uGlobalGray);
#endif
    // Always there (amount 0 without a tint), so a window dimming the game compiles nothing when it
    // opens. Clamped first, as the frame buffer clamps the colour a layer would be blended over.
    rgb = mix(clamp(rgb, 0.0, 1.0), uTint.rgb, uTint.a);
    oColor = vec4(rgb, albedo.a);
}
)";

// What a mesh draw needs of the program; each combination is its own compiled variant.
enum MeshFeature : unsigned {
    // The bits of a key index meshPrograms directly. A textured, lit surface under fog mode 2 has
    // the key 1 + 2 + (2 << 2) = 11.
    kTextured = 1u << 0,
    kLit = 1u << 1,
    // A shift and not a mask: the mode is moved left by this amount, so it fills bits 2 and 3 and
    // the next feature starts at bit 4.
    kFogShift = 2,  // two bits: FogMode
    kSsFog = 1u << 4,
    kLut = 1u << 5,
    kGray = 1u << 6,
    kGlobalGray = 1u << 7,
    // The number of keys, one past the highest; minus one it is the key with every feature bit
    // set. A new feature bit has to push this up, which also grows the program table.
    kMeshVariants = 1u << 8,
};

// Canvas positions start at the bottom left and grow upwards. uScale is 2 divided by the canvas
// size: on a canvas 800 wide it is 0.0025, so x = 400 gives 400 * 0.0025 - 1 = 0, the middle of
// the viewport. With w at 1 the depth passes through unchanged.
constexpr const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aGray;
uniform vec2 uScale;
uniform float uDepth;  // 0 for canvases; the far plane for the sky, drawn behind what the camera drew
out vec2 vUv;
out vec4 vColor;
out float vGray;
void main() {
    vUv = aUv;
    vColor = aColor;
    vGray = aGray;
    gl_Position = vec4(aPos * uScale - 1.0, uDepth, 1.0);
}
)";

// Grey is taken after the texture and vertex colour are multiplied, and it comes with each vertex,
// so elements of different greyness can share one draw. Alpha is left alone.
constexpr const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
in float vGray;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    float g = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    oColor = vec4(mix(c.rgb, vec3(g), vGray), c.a);
}
)";

// The edge filter: a post pass over the finished frame that takes the place of its copy to the window.
// Where the luma contrast round a pixel is high it blends along the edge's direction, found from the
// luma gradient of the four diagonal neighbours; flat areas keep the pixel. The canvases' shapes and text
// carry their own smooth edges, so they are left as drawn: with the filter on, a canvas multiplies the
// frame's alpha by what it leaves of the 3D picture, and the filter blends only as much as that alpha.
constexpr const char* kEdgeFs = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform vec2 uTexel;
out vec4 oColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    // Unfiltered reads of the pixel and its diagonal neighbours, clamped to the picture.
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(uScene, 0) - 1;
    vec4 here = texelFetch(uScene, p, 0);
    vec3 m = here.rgb;
    float lm = Luma(m);
    vec4 cnw = texelFetch(uScene, clamp(p + ivec2(-1, 1), ivec2(0), last), 0);
    vec4 cne = texelFetch(uScene, clamp(p + ivec2(1, 1), ivec2(0), last), 0);
    vec4 csw = texelFetch(uScene, clamp(p + ivec2(-1, -1), ivec2(0), last), 0);
    vec4 cse = texelFetch(uScene, clamp(p + ivec2(1, -1), ivec2(0), last), 0);
    float nw = Luma(cnw.rgb), ne = Luma(cne.rgb), sw = Luma(csw.rgb), se = Luma(cse.rgb);
    // Only as much as the canvases left of the 3D picture here and round it, so their edges stay as drawn.
    float amount = clamp(min(here.a, min(min(cnw.a, cne.a), min(csw.a, cse.a))), 0.0, 1.0);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    if (hi - lo < max(0.0625, hi * 0.125)) {
        oColor = vec4(m, 1.0);
        return;
    }
    // Across the gradient is along the edge; two filtered reads on it, a third of a step either side.
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, vUv - dir * (1.0 / 6.0)).rgb + texture(uScene, vUv + dir * (1.0 / 6.0)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, vUv - dir * 0.5).rgb + texture(uScene, vUv + dir * 0.5).rgb);
    float lb = Luma(b);
    oColor = vec4(mix(m, (lb < lo || lb > hi) ? a : b, amount), 1.0);
}
)";

// The vertex as it lies in the GPU buffer: 12 + 12 + 8 + 4 = 36 bytes. MeshAttributes binds its
// members to locations 0 to 3 of kMeshVs, so a change here needs a matching change in both places.
// The colour bytes reach the shader as 0..1.
struct MeshVertex {
    float pos[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
};
static_assert(sizeof(MeshVertex) == 36);

// The canvas vertex, with x and y already transformed when it is pushed. Create sets up its
// attributes for kUiVs, and only gray[0] is handed to the shader.
struct UiVertex {
    float x, y, u, v;
    std::uint8_t color[4];
    std::uint8_t gray[4];  // [0]: how far towards grey, the rest pads the vertex to 24 bytes
};
static_assert(sizeof(UiVertex) == 24);

// Clamped first, so the rounded value fits a byte: 1.7 gives 255, and 0.5 gives 127.5, which
// rounds to 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(engine::mathf::Clamp01(v) * 255.0f));
}

// There is no default case, so Repeat and a value outside the enum both end at the last return.
GLint WrapOf(TextureWrap w) {
    switch (w) {
        case TextureWrap::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureWrap::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureWrap::Repeat:
            break;
    }
    return GL_REPEAT;
}

// Normals of a mesh that has none: the area-weighted sum of its triangles' faces at each vertex.
void ComputeNormals(const MeshView& mesh, std::vector<MeshVertex>& verts) {
    const auto tri = [&](std::size_t a, std::size_t b, std::size_t c) {
        // Upload calls this before it checks the index range, so a triangle with an index past the
        // vertices is left out here rather than read out of bounds.
        if (a >= verts.size() || b >= verts.size() || c >= verts.size()) {
            return;
        }
        Vector3 pa = mesh.positions[a];
        // Left-handed with clockwise front faces: (b - a) x (c - a) points out of the front.
        Vector3 n = Vector3::Cross(mesh.positions[b] - pa, mesh.positions[c] - pa);
        for (std::size_t i : {a, b, c}) {
            verts[i].normal[0] += n.x;
            verts[i].normal[1] += n.y;
            verts[i].normal[2] += n.z;
        }
    };
    if (!mesh.indices.empty()) {
        // The bound i + 2 leaves out one or two trailing indices that make no full triangle.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            tri(mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]);
        }
    } else {
        // Without indices each vertex belongs to a single triangle, so its normal is that of the
        // face and the mesh looks flat shaded.
        for (std::size_t i = 0; i + 2 < verts.size(); i += 3) {
            tri(i, i + 1, i + 2);
        }
    }
    for (auto& v : verts) {
        Vector3 n = Vector3(v.normal[0], v.normal[1], v.normal[2]).Normalized();
        // A vertex that no triangle uses, or whose faces cancel out, has a zero sum. It gets a
        // real direction, because the vertex shader normalizes again and a zero vector has no
        // defined result there.
        if (n.SqrMagnitude() == 0.0f) {
            n = Vector3::Up();
        }
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
    }
}

}  // namespace

// A GL projection for a camera looking along negative z; near maps to -1 and far to +1 after the
// divide by w. With a field of view of 90 degrees f is 1. With near 1 and far 3 the z row holds -2
// and -3: a point at z = -1 gives 2 - 3 = -1 over w = 1, and one at z = -3 gives 6 - 3 = 3 over w
// = 3, which is 1.
Matrix4x4 PerspectiveMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    Matrix4x4 p;
    float f = 1.0f / std::tan(fovYDegrees * engine::mathf::kDeg2Rad * 0.5f);
    // A zero or negative aspect counts as square, which keeps the division below defined.
    aspect = aspect > 0.0f ? aspect : 1.0f;
    p.At(0, 0) = f / aspect;
    p.At(1, 1) = f;
    p.At(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
    p.At(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    p.At(3, 2) = -1.0f;
    // A default matrix is used as the identity in this code, so the 1 in this corner has to go; w
    // is then exactly -z.
    p.At(3, 3) = 0.0f;
    return p;
}

// The inverse alone takes world points into a camera space with positive z ahead. The flip negates
// z, so a point 5 units ahead ends at -5, as PerspectiveMatrix expects and as the sort in
// EndCamera relies on.
Matrix4x4 ViewMatrix(const Matrix4x4& cameraToWorld) {
    Matrix4x4 flip;
    flip.At(2, 2) = -1.0f;
    return flip * cameraToWorld.Inverse();
}

// The renderer's whole state: GL object names, caches, the settings of the current camera and the
// pending canvas batch. A name of 0 means not created yet, and GL ignores deletes of 0. A renderer
// that Create gives up halfway is therefore cleaned up by the same destructor.
struct GlRenderer::Impl {
    bool gles = false;
    const char* versionLine = "";
    // One compiled variant. With id 0 and failed unset it has not been tried; failed stops a
    // broken variant from being compiled again at each draw. Locations stay -1 for uniforms the
    // variant does not have, and GL ignores writes to -1.
    struct MeshProgram {
        GLuint id = 0;
        bool failed = false;
        std::uint64_t cameraPass = 0;  // the camera pass whose settings its uniforms hold
        GLint uModel = -1, uViewProj = -1, uNormalMat = -1, uTexST = -1, uColor = -1, uGray = -1;
        GLint uLightDir = -1, uLightColor = -1, uAmbient = -1, uCamPos = -1, uFogParams = -1, uFogColor = -1;
        GLint uFogTop = -1, uFogBottom = -1, uSsFogParams = -1, uViewportPx = -1;
        GLint uLutParams = -1, uGlobalGray = -1, uTint = -1;
    };
    std::array<MeshProgram, kMeshVariants> meshPrograms{};
    // Raised by EndCamera before it draws. A new program starts at pass 0, so its number differs
    // from the running pass and its first draw sends the camera's settings.
    std::uint64_t cameraPass = 0;
    GLuint uiProgram = 0;
    GLint uUiScale = -1, uUiTex = -1, uUiDepth = -1;
    GLuint edgeProgram = 0;
    GLint uEdgeTexel = -1;
    GLuint quadVao = 0, quadVbo = 0;  // one triangle over the whole viewport
    GLuint warmVao = 0, warmVbo = 0;  // the warm-up's triangle of no area

    GLuint whiteTex = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    // With multisampling the frame is drawn into `fbo` and resolved into this single-sample one, which
    // is what is read back; a shown frame is resolved straight into the window, and into this one only
    // when it is read. With the edge filter `fbo` draws into `sceneTex`, and the filter writes the
    // picture into the window, or here (at once off-screen, when it is read after a shown frame).
    int samples = 0;
    bool edgeFilter = false;
    GLuint sceneTex = 0;
    GLuint resolveFbo = 0, resolveRb = 0;
    // The size the attachments were made for, not the size of the frame. SetMultisample and
    // SetEdgeFilter set it to 0, which no frame size equals, to force new attachments.
    int fbWidth = 0, fbHeight = 0;
    bool resolvePending = false;  // the multisampled or filtered frame went to the window only
    // Once a direct resolve into the window has raised an error this stays set, and later frames
    // take the way through resolveFbo without trying again.
    bool directResolveFails = false;
    // True when the picture to read lies in resolveFbo instead of in the buffer the frame is drawn
    // into.
    bool Resolved() const { return samples > 1 || edgeFilter; }
    GLuint ResultFbo() const { return Resolved() ? resolveFbo : fbo; }
    Color tint{0, 0, 0, 0};
    int frameWidth = 0, frameHeight = 0;
    // Set by EndFrame. Changing the multisampling or the edge filter clears it, since the buffers
    // are then remade and hold no picture to read.
    bool haveFrame = false;
    std::uint64_t frameIndex = 0;

    // The GPU copy of one mesh. count is the number of indices when indexed is set and of vertices
    // otherwise, rounded down to whole triangles; 0 means nothing is drawn.
    struct CachedMesh {
        std::uint32_t version = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        bool indexed = false;
        std::uint64_t lastUsed = 0;
    };
    struct CachedTexture {
        std::uint32_t version = 0;
        GLuint tex = 0;
        std::uint64_t lastUsed = 0;
        // The sampling last set on the texture, kept so that a change of wrap or filter without a
        // new version is still noticed.
        TextureWrap wrap = TextureWrap::Repeat;
        TextureFilter filter = TextureFilter::Bilinear;
    };
    std::unordered_map<std::uint64_t, CachedMesh> meshes;
    std::unordered_map<std::uint64_t, CachedTexture> textures;
    // Keyed by the atlas' address and filled once per atlas. Purge does not look at this map, so
    // the textures stay until the renderer is destroyed.
    std::unordered_map<const FontAtlas*, GLuint> atlasTextures;
    CachedMesh scratchMesh;        // id-0 meshes, uploaded every time
    CachedTexture scratchTexture;  // id-0 textures, likewise
    std::vector<MeshVertex> vertexScratch;
    std::vector<std::uint8_t> rgbaScratch;

    LightParams light;
    FogParams fog;
    ShadingParams shading;
    std::vector<VignetteParams> vignettes;
    bool tintInShader = false;  // this camera's surfaces take the tint; otherwise it is laid over them
    // Per-corner colours of the UI image being pushed, over the rect they span.
    const std::array<Color, 4>* uiCorners = nullptr;
    Rect uiCornerRect;
    CameraParams camera;
    Matrix4x4 viewProj;
    Vector3 cameraEye;
    unsigned passFeatures = 0;  // the MeshFeature bits every surface of this camera pass takes
    // A queued DrawMesh call. depth and order are fixed when it is queued and serve only the sort
    // in EndCamera.
    struct DrawItem {
        MeshView mesh;
        Matrix4x4 model;
        SurfaceParams surface;
        float depth;
        std::uint32_t order;
    };
    std::vector<DrawItem> items;
    // Pointers into items, so items must not grow while these are in use. EndCamera fills the list
    // after the last DrawMesh and clears it before returning.
    std::vector<const DrawItem*> sorted;

    // UI batching: consecutive quads with one texture go out in one draw.
    std::vector<UiVertex> uiVerts;
    // The texture the pending vertices were pushed for. It has to be switched through UseUiTexture
    // while vertices are waiting, or they would be drawn with the wrong one.
    GLuint uiBatchTex = 0;
    const FontAtlas* uiBatchAtlas = nullptr;  // the atlas bound for the batch, if it is one
    std::uint8_t uiGray = 0;                  // grayscale of the element being pushed
    float canvasW = 1, canvasH = 1;
    std::vector<GlyphQuad> glyphs;

    std::unique_ptr<Font> font;
    bool fontTried = false;
    FrameStats stats;
    int programsBuilt = 0;
    char debugText[160] = {};

    // Makes GL calls, so the context the objects belong to must still be current when the renderer
    // is destroyed.
    ~Impl() {
        for (auto& [id, m] : meshes) {
            FreeMesh(m);
        }
        FreeMesh(scratchMesh);
        glDeleteTextures(1, &scratchTexture.tex);
        for (auto& [id, t] : textures) {
            glDeleteTextures(1, &t.tex);
        }
        for (auto& [a, t] : atlasTextures) {
            glDeleteTextures(1, &t);
        }
        glDeleteTextures(1, &whiteTex);
        glDeleteBuffers(1, &uiVbo);
        glDeleteVertexArrays(1, &uiVao);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colorRb);
        glDeleteRenderbuffers(1, &depthRb);
        glDeleteFramebuffers(1, &resolveFbo);
        glDeleteRenderbuffers(1, &resolveRb);
        glDeleteTextures(1, &sceneTex);
        for (MeshProgram& p : meshPrograms) {
            glDeleteProgram(p.id);
        }
        glDeleteProgram(uiProgram);
        glDeleteProgram(edgeProgram);
        glDeleteBuffers(1, &quadVbo);
        glDeleteVertexArrays(1, &quadVao);
        glDeleteBuffers(1, &warmVbo);
        glDeleteVertexArrays(1, &warmVao);
    }

    // The MeshVertex layout on the bound vertex array and buffer.
    static void MeshAttributes() {
        const auto attrib = [](GLuint loc, GLint comps, GLenum type, GLboolean norm, std::size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, comps, type, norm, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offset));
        };
        attrib(0, 3, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, pos));
        attrib(1, 3, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, normal));
        attrib(2, 2, GL_FLOAT, GL_FALSE, offsetof(MeshVertex, uv));
        attrib(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(MeshVertex, color));
    }

    // Resetting the entry puts the names back to 0, so an Upload into it later creates new objects
    // instead of using deleted ones.
    static void FreeMesh(CachedMesh& m) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
        m = CachedMesh{};
    }

    // Makes the attachments for the current size and mode. There are three layouts: multisampled
    // renderbuffers with a single-sample resolve target, a scene texture for the edge filter with
    // a target for its result, or plain renderbuffers that are read directly. On a match it
    // returns without binding anything, so callers bind fbo themselves.
    void EnsureFramebuffer(int w, int h) {
        if (fbo != 0 && fbWidth == w && fbHeight == h) {
            return;
        }
        if (fbo == 0) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
        }
        // Multisampling wins over the edge filter: with both on, the scene goes into a
        // multisampled renderbuffer and no scene texture is made.
        const bool multi = samples > 1;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (edgeFilter && !multi) {
            if (sceneTex == 0) {
                glGenTextures(1, &sceneTex);
            }
            glBindTexture(GL_TEXTURE_2D, sceneTex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // A new GL texture expects mipmaps by default and would count as incomplete without
            // them. Clamping keeps the filter's reads at the border from wrapping to the opposite
            // side.
            SetSampling(TextureWrap::Clamp, TextureFilter::Bilinear);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex, 0);
        } else {
            glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
            if (multi) {
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
            } else {
                glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            }
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        if (multi) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        CheckComplete("", w, h);
        if (Resolved()) {
            if (resolveFbo == 0) {
                glGenFramebuffers(1, &resolveFbo);
                glGenRenderbuffers(1, &resolveRb);
            }
            // This target has one sample per pixel. The attachments of a frame buffer must agree
            // in their sample count, so the depth buffer can be shared only when the scene is not
            // multisampled.
            glBindRenderbuffer(GL_RENDERBUFFER, resolveRb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb);
            // The filtered picture keeps the scene's depth, so a camera drawn after a canvas still tests.
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      multi ? 0 : depthRb);
            CheckComplete("resolved ", w, h);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        fbWidth = w;
        fbHeight = h;
    }

    // Checks whichever frame buffer is bound, so it has to be called right after the attachments
    // are made. It only logs; the caller goes on either way.
    static void CheckComplete(const char* which, int w, int h) {
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            engine::log::Error(std::string("renderer: the ") + which + std::to_string(w) + "x" +
                               std::to_string(h) + " frame buffer is incomplete");
        }
    }

    // The mesh program for a set of MeshFeature bits, compiled at its first use; null (with one error
    // logged) when it does not build, and the surfaces needing it are not drawn.
    MeshProgram* MeshProgramFor(unsigned key) {
        // The modulo keeps any key inside the table.
        MeshProgram& p = meshPrograms[key % kMeshVariants];
        if (p.id == 0 && !p.failed) {
            // Both kinds of fog measure the distance to the camera, so either one brings in EYE.
            // Key 11 gives FOG 2, TEXTURED, LIT and EYE. FOG is defined even when it is 0, because
            // the shader compares it by number.
            const unsigned fog = (key >> kFogShift) & 3u;
            // snprintf would cut a longer text silently and lose the last features. With every
            // define and the GLES lines the prefix stays under 200 bytes, so there is room, but
            // new features have to fit as well.
            char prefix[512];
            std::snprintf(
                prefix, sizeof(prefix), "%s#define FOG %u\n%s%s%s%s%s%s%s", versionLine, fog,
                (key & kTextured) != 0 ? "#define TEXTURED\n" : "", (key & kLit) != 0 ? "#define LIT\n" : "",
                fog != 0 || (key & kSsFog) != 0 ? "#define EYE\n" : "",
                (key & kSsFog) != 0 ? "#define SS_FOG\n" : "", (key & kLut) != 0 ? "#define LUT\n" : "",
                (key & kGray) != 0 ? "#define GRAY\n" : "",
                (key & kGlobalGray) != 0 ? "#define GLOBAL_GRAY\n" : "");
            std::string error;
            p.id = gl::LinkProgram(prefix, kMeshVs, kMeshFs, "mesh", error);
            // Counts the attempt, so a variant that fails to build is included in both totals.
            ++programsBuilt;
            ++stats.programsBuilt;
            if (p.id == 0) {
                p.failed = true;
                engine::log::Error("renderer: " + error + "; the surfaces that need it are not drawn");
                return nullptr;
            }
            // A uniform that the variant's defines leave out has no location and gives -1. Later
            // code can therefore set the full list without asking which features are present.
            const auto at = [&p](const char* name) { return glGetUniformLocation(p.id, name); };
            p.uModel = at("uModel");
            p.uViewProj = at("uViewProj");
            p.uNormalMat = at("uNormalMat");
            p.uTexST = at("uTexST");
            p.uColor = at("uColor");
            p.uGray = at("uGray");
            p.uLightDir = at("uLightDir");
            p.uLightColor = at("uLightColor");
            p.uAmbient = at("uAmbient");
            p.uCamPos = at("uCamPos");
            p.uFogParams = at("uFogParams");
            p.uFogColor = at("uFogColor");
            p.uFogTop = at("uFogTop");
            p.uFogBottom = at("uFogBottom");
            p.uSsFogParams = at("uSsFogParams");
            p.uViewportPx = at("uViewportPx");
            p.uLutParams = at("uLutParams");
            p.uGlobalGray = at("uGlobalGray");
            p.uTint = at("uTint");
            // Sampler units are part of the program's state, so setting them once is enough:
            // surface texture on unit 0, colour table on unit 1. This changes the program in use,
            // which DrawItemNow allows for by comparing the new id with the one it bound last.
            glUseProgram(p.id);
            glUniform1i(at("uTex"), 0);
            glUniform1i(at("uLut"), 1);
        }
        return p.failed ? nullptr : &p;
    }

    // The camera's settings, given to a program the first time it draws in this camera pass.
    void ApplyCamera(MeshProgram& p, const float viewportPx[4]) {
        // glUniform writes to the program in use, so the caller must have bound p first. Marking
        // the pass here lets later draws with the same program skip all of this.
        p.cameraPass = cameraPass;
        glUniformMatrix4fv(p.uViewProj, 1, GL_FALSE, viewProj.m);
        const Vector3 ld = light.direction.Normalized();
        glUniform3f(p.uLightDir, ld.x, ld.y, ld.z);
        const float li = light.intensity;
        // Intensity is multiplied into the colour once here, so the shader needs no uniform for
        // it.
        glUniform3f(p.uLightColor, light.color.r * li, light.color.g * li, light.color.b * li);
        glUniform3f(p.uAmbient, light.ambient.r, light.ambient.g, light.ambient.b);
        glUniform3f(p.uCamPos, cameraEye.x, cameraEye.y, cameraEye.z);
        glUniform4f(p.uFogParams, fog.density, fog.start, fog.end, 0.0f);
        glUniform3f(p.uFogColor, fog.color.r, fog.color.g, fog.color.b);
        const ShadingParams& sh = shading;
        glUniform3f(p.uFogTop, sh.fogTop.r, sh.fogTop.g, sh.fogTop.b);
        glUniform3f(p.uFogBottom, sh.fogBottom.r, sh.fogBottom.g, sh.fogBottom.b);
        glUniform2f(p.uSsFogParams, sh.fogStart, sh.fogLength);
        glUniform4f(p.uViewportPx, viewportPx[0], viewportPx[1], viewportPx[2], viewportPx[3]);
        glUniform3f(p.uLutParams, static_cast<float>(std::max(sh.lutColors, 2)),
                    engine::mathf::Clamp01(sh.lutIntensity), 1.0f);
        glUniform1f(p.uGlobalGray, engine::mathf::Clamp01(sh.grayscale));
        // The amount is 0 when the tint comes as a layer afterwards; otherwise the surfaces would
        // be tinted twice.
        glUniform4f(p.uTint, tint.r, tint.g, tint.b, tintInShader ? engine::mathf::Clamp01(tint.a) : 0.0f);
    }

    // Runs the edge filter over the finished frame into `target` (the window's 0 or the read-back one).
    void FilterEdges(GLuint target) {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        // The filter finds its source texel from gl_FragCoord, so target and scene must line up
        // pixel for pixel over the whole frame.
        glViewport(0, 0, frameWidth, frameHeight);
        glDisable(GL_DEPTH_TEST);
        // The filter's output replaces what the target holds; with blending left on, the old
        // window content could show through.
        glDisable(GL_BLEND);
        glUseProgram(edgeProgram);
        glUniform2f(uEdgeTexel, 1.0f / static_cast<float>(frameWidth),
                    1.0f / static_cast<float>(frameHeight));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, sceneTex);
        glBindVertexArray(quadVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        // Goes back to the scene buffer, so drawing that follows does not land in the window or in
        // the read-back target.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    // The frame resolved or filtered into the read-back target, if only the window got it.
    void ResolveForReading() {
        // The flag makes repeated reads cheap: the first one fills the read-back target and the
        // next ones return here.
        if (!resolvePending) {
            return;
        }
        resolvePending = false;
        if (edgeFilter && samples <= 1) {
            FilterEdges(resolveFbo);
            return;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo);
        // Source and destination have the same rectangle because a blit that resolves samples may
        // not scale.
        glBlitFramebuffer(0, 0, frameWidth, frameHeight, 0, 0, frameWidth, frameHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    }

    // Acts on the texture bound to the active unit. Trilinear needs mipmaps to be there already,
    // so callers generate them first. Enlarging never uses mipmaps, which is why that filter is
    // only nearest or linear.
    void SetSampling(TextureWrap wrap, TextureFilter filter) {
        GLint w = WrapOf(wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, w);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, w);
        GLint mag = filter == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
        GLint min = filter == TextureFilter::Point       ? GL_NEAREST
                    : filter == TextureFilter::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                         : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    }

    // The GL texture of a view, uploaded when new or changed; the white texture when it has no pixels.
    GLuint TextureFor(const TextureView* view) {
        // The white texture is returned without being bound, while the other paths bind on the
        // active unit as a side effect. Callers therefore choose the unit first and bind the
        // result themselves.
        if (view == nullptr || view->rgba == nullptr || view->width <= 0 || view->height <= 0) {
            return whiteTex;
        }
        // A view without identity cannot be found again: it goes through one scratch texture, uploaded on
        // every use (GL orders the uploads with the draws that read them).
        CachedTexture& entry = view->id != 0 ? textures[view->id] : scratchTexture;
        entry.lastUsed = frameIndex;
        // A map entry made just now has version 0, which may equal the view's version. The missing
        // texture name, not the version, shows that it has to be uploaded.
        bool fresh = entry.tex == 0;
        if (fresh) {
            glGenTextures(1, &entry.tex);
        }
        glBindTexture(GL_TEXTURE_2D, entry.tex);
        if (fresh || view->id == 0 || entry.version != view->version) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, view->width, view->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         view->rgba);
            if (view->filter == TextureFilter::Trilinear) {
                glGenerateMipmap(GL_TEXTURE_2D);
            }
            entry.version = view->version;
            ++stats.textureUploads;
            SetSampling(view->wrap, view->filter);
        } else if (entry.wrap != view->wrap || entry.filter != view->filter) {
            // Mipmaps are made at upload only for trilinear views, so a texture that switches to
            // trilinear later needs them now.
            if (view->filter == TextureFilter::Trilinear) {
                glGenerateMipmap(GL_TEXTURE_2D);
            }
            SetSampling(view->wrap, view->filter);
        }
        entry.wrap = view->wrap;
        entry.filter = view->filter;
        return entry.tex;
    }

    GLuint AtlasTexture(const FontAtlas& atlas) {
        auto it = atlasTextures.find(&atlas);
        if (it != atlasTextures.end()) {
            return it->second;
        }
        // The atlas holds only coverage. Spread to white with that coverage as alpha, it passes
        // through the same shader as images: a byte of 128 becomes (255, 255, 255, 128), and the
        // text colour is multiplied in.
        rgbaScratch.resize(atlas.Alpha().size() * 4);
        for (std::size_t i = 0; i < atlas.Alpha().size(); ++i) {
            rgbaScratch[i * 4 + 0] = 255;
            rgbaScratch[i * 4 + 1] = 255;
            rgbaScratch[i * 4 + 2] = 255;
            rgbaScratch[i * 4 + 3] = atlas.Alpha()[i];
        }
        GLuint tex = 0;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.Width(), atlas.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgbaScratch.data());
        SetSampling(TextureWrap::Clamp, TextureFilter::Bilinear);
        ++stats.textureUploads;
        atlasTextures.emplace(&atlas, tex);
        return tex;
    }

    // Packs the separate arrays into one vertex buffer. The number of positions decides the vertex
    // count; shorter arrays are filled up with white for colours and zero for texture coordinates.
    // The GL names are made at the first upload and reused afterwards.
    void Upload(const MeshView& mesh, CachedMesh& m) {
        const std::size_t n = mesh.positions.size();
        vertexScratch.assign(n, MeshVertex{});
        for (std::size_t i = 0; i < n; ++i) {
            MeshVertex& v = vertexScratch[i];
            v.pos[0] = mesh.positions[i].x;
            v.pos[1] = mesh.positions[i].y;
            v.pos[2] = mesh.positions[i].z;
            if (i < mesh.normals.size()) {
                v.normal[0] = mesh.normals[i].x;
                v.normal[1] = mesh.normals[i].y;
                v.normal[2] = mesh.normals[i].z;
            }
            // The two-component coordinates come first; the four-component ones step in only past
            // their end, with their x and y.
            if (i < mesh.uvs.size()) {
                v.uv[0] = mesh.uvs[i].x;
                v.uv[1] = mesh.uvs[i].y;
            } else if (i < mesh.uvs4.size()) {
                v.uv[0] = mesh.uvs4[i].x;
                v.uv[1] = mesh.uvs4[i].y;
            }
            Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::White();
            v.color[0] = ToByte(c.r);
            v.color[1] = ToByte(c.g);
            v.color[2] = ToByte(c.b);
            v.color[3] = ToByte(c.a);
        }
        if (mesh.normals.size() < n) {
            ComputeNormals(mesh, vertexScratch);
        }
        if (m.vao == 0) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
        }
        // The vertex array must be bound before the buffers: it records the index buffer bound
        // while it is current, and the attribute pointers take the vertex buffer bound when they
        // are set.
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(MeshVertex)), vertexScratch.data(),
                     GL_STATIC_DRAW);
        MeshAttributes();
        m.indexed = !mesh.indices.empty();
        if (m.indexed) {
            // Indices past the vertex count would read outside the buffer: such a mesh draws nothing.
            bool valid =
                std::all_of(mesh.indices.begin(), mesh.indices.end(), [n](std::uint32_t i) { return i < n; });
            if (!valid) {
                engine::log::Error("renderer: mesh " + std::to_string(mesh.id) +
                                   " has indices past its vertex count " + std::to_string(n) + "; not drawn");
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                         mesh.indices.data(), GL_STATIC_DRAW);
            // Whole triangles only: 8 indices give 8 / 3 * 3 = 6. A count of 0 makes DrawItemNow
            // skip the mesh.
            m.count = valid ? static_cast<GLsizei>(mesh.indices.size() / 3 * 3) : 0;
        } else {
            m.count = static_cast<GLsizei>(n / 3 * 3);
        }
        // Unbound so that a later index buffer binding cannot change this mesh's record.
        glBindVertexArray(0);
        m.version = mesh.version;
        ++stats.meshUploads;
    }

    CachedMesh& MeshFor(const MeshView& mesh) {
        // Without an id there is nothing to find the mesh by, so it is uploaded again for each
        // draw into one shared entry.
        if (mesh.id == 0) {
            Upload(mesh, scratchMesh);
            return scratchMesh;
        }
        auto [it, inserted] = meshes.try_emplace(mesh.id);
        CachedMesh& m = it->second;
        // A new entry has version 0, and so may the mesh, so comparing versions alone would skip
        // the first upload. The reference stays valid because unordered_map does not move its
        // elements when it grows.
        if (inserted || m.version != mesh.version) {
            Upload(mesh, m);
        }
        m.lastUsed = frameIndex;
        return m;
    }

    // Drops meshes and textures not drawn for more than kCacheIdleFrames frames. BeginFrame calls
    // it every 60th frame, so an entry can outlast the limit a little. The scratch entries and the
    // atlas textures are outside these maps.
    void Purge() {
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (frameIndex - it->second.lastUsed > kCacheIdleFrames) {
                FreeMesh(it->second);
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (frameIndex - it->second.lastUsed > kCacheIdleFrames) {
                glDeleteTextures(1, &it->second.tex);
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The same blend the mesh shader does with uTint, for colours that do not pass through it. A
    // channel of 1 under a black tint of 0.25 becomes 1 + (0 - 1) * 0.25 = 0.75. Alpha is kept.
    Color Tinted(Color c) const {
        const float a = engine::mathf::Clamp01(tint.a);
        return {c.r + (tint.r - c.r) * a, c.g + (tint.g - c.g) * a, c.b + (tint.b - c.b) * a, c.a};
    }

    // The feature bits a surface needs in this camera pass.
    unsigned FeaturesOf(const SurfaceParams& s) const {
        // Starts from the bits the whole camera pass shares and adds those of this surface.
        unsigned key = passFeatures;
        const TextureView* t = s.texture;
        // The same test as in TextureFor, so a surface whose texture has no pixels uses the
        // cheaper untextured variant instead of sampling white.
        if (t != nullptr && t->rgba != nullptr && t->width > 0 && t->height > 0) {
            key |= kTextured;
        }
        if (s.lit) {
            key |= kLit;
        }
        if (engine::mathf::Clamp01(s.grayscale) > 0.0f) {
            key |= kGray;
        }
        return key;
    }

    // Draws one queued mesh, sending only the state that differs. current carries the bound
    // program from one call to the next, so surfaces with the same features follow each other
    // without a switch.
    void DrawItemNow(const DrawItem& item, const float viewportPx[4], GLuint& current) {
        CachedMesh& m = MeshFor(item.mesh);
        // Checked before the program is asked for, so an empty mesh causes no compile.
        if (m.count == 0) {
            return;
        }
        const SurfaceParams& s = item.surface;
        const unsigned key = FeaturesOf(s);
        MeshProgram* p = MeshProgramFor(key);
        if (p == nullptr) {
            return;
        }
        if (p->id != current) {
            glUseProgram(p->id);
            current = p->id;
        }
        // Has to come after glUseProgram, since the uniforms go to the program in use. A program
        // shared by many surfaces gets the camera's settings once per pass.
        if (p->cameraPass != cameraPass) {
            ApplyCamera(*p, viewportPx);
        }
        glUniformMatrix4fv(p->uModel, 1, GL_FALSE, item.model.m);
        if ((key & kLit) != 0) {
            // Normals follow the inverse transpose, so scaled objects keep their shading.
            const Matrix4x4 nm = item.model.Inverse().Transposed();
            // The upper-left 3x3 of a column-major matrix: elements 3 and 7 are the fourth row and
            // are left out, so the translation has no influence on normals.
            const float n3[9] = {nm.m[0], nm.m[1], nm.m[2], nm.m[4], nm.m[5],
                                 nm.m[6], nm.m[8], nm.m[9], nm.m[10]};
            glUniformMatrix3fv(p->uNormalMat, 1, GL_FALSE, n3);
        }
        if ((key & kTextured) != 0) {
            glUniform4f(p->uTexST, s.textureScaleOffset.x, s.textureScaleOffset.y, s.textureScaleOffset.z,
                        s.textureScaleOffset.w);
            // Selected before TextureFor runs, because an upload in there binds to the active unit
            // and would otherwise push out the colour table on unit 1.
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureFor(s.texture));
        }
        glUniform4f(p->uColor, s.color.r, s.color.g, s.color.b, s.color.a);
        if ((key & kGray) != 0) {
            glUniform1f(p->uGray, engine::mathf::Clamp01(s.grayscale));
        }
        glBindVertexArray(m.vao);
        if (m.indexed) {
            glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
        } else {
            glDrawArrays(GL_TRIANGLES, 0, m.count);
        }
        ++stats.drawCalls;
        stats.triangles += m.count / 3;
    }

    // Sends the pending vertices with the batch texture. The caller has already set the program,
    // its scale, the blending and the viewport, so any of these may change only while nothing is
    // pending.
    void FlushUi() {
        if (uiVerts.empty()) {
            return;
        }
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVerts.size() * sizeof(UiVertex)),
                     uiVerts.data(), GL_STREAM_DRAW);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, uiBatchTex);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVerts.size()));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(uiVerts.size() / 3);
        uiVerts.clear();
    }

    // Chooses the texture for the next vertices and flushes only when it must. A canvas starts on
    // white, so a plain panel, a label, another panel and another label from the same atlas end up
    // in one draw: the first label moves the first panel onto the atlas, and the second panel
    // reads its white block directly.
    void UseUiTexture(GLuint tex, const FontAtlas* atlas = nullptr) {
        if (tex != uiBatchTex && uiBatchTex == whiteTex && atlas != nullptr) {
            // Everything pending is plain colour: move it onto the atlas' white block and keep batching.
            for (UiVertex& v : uiVerts) {
                v.u = atlas->WhiteU();
                v.v = atlas->WhiteV();
            }
            uiBatchTex = tex;
            uiBatchAtlas = atlas;
            return;
        }
        // The flush must come before the switch, since FlushUi draws with uiBatchTex.
        if (tex != uiBatchTex) {
            FlushUi();
            uiBatchTex = tex;
            uiBatchAtlas = atlas;
        }
    }

    void PushVertex(const Matrix4x4& t, float x, float y, float u, float v, const std::uint8_t* rgba) {
        UiVertex out;
        // Applies only the x, y and translation columns of the matrix; depth and w are ignored, so
        // a canvas element stays flat. Transforming on the CPU lets elements with different
        // transforms share a draw.
        out.x = t.m[0] * x + t.m[4] * y + t.m[12];
        out.y = t.m[1] * x + t.m[5] * y + t.m[13];
        out.u = u;
        out.v = v;
        std::memcpy(out.color, rgba, 4);
        if (uiCorners != nullptr) {
            // Takes the position before the transform, because uiCornerRect is in the image's own
            // space.
            CornerColour(x, y, out.color);
        }
        out.gray[0] = uiGray;
        out.gray[1] = out.gray[2] = out.gray[3] = 0;
        uiVerts.push_back(out);
    }

    // The corner colours blended at (x, y) of the image's rect, times the element's colour.
    void CornerColour(float x, float y, std::uint8_t* rgba) const {
        const auto& c = *uiCorners;
        const float s =
            uiCornerRect.width != 0 ? engine::mathf::Clamp01((x - uiCornerRect.x) / uiCornerRect.width) : 0;
        const float t =
            uiCornerRect.height != 0 ? engine::mathf::Clamp01((y - uiCornerRect.y) / uiCornerRect.height) : 0;
        const Color bottom = Color::Lerp(c[0], c[3], s);
        const Color top = Color::Lerp(c[1], c[2], s);
        const Color k = Color::Lerp(bottom, top, t);
        const float m[4] = {k.r, k.g, k.b, k.a};
        for (int i = 0; i < 4; ++i) {
            rgba[i] = ToByte(m[i] * static_cast<float>(rgba[i]) / 255.0f);
        }
    }

    // A fan from the fill's centre through the sweep's ends and every rectangle corner inside the sweep:
    // between two such points the boundary is one straight edge, so the fan covers the filled part
    // exactly. Radial360 turns about the centre, Radial180 about the middle of the origin side, Radial90
    // about the origin corner.
    void PushRadial(const Matrix4x4& t, const UiImage& img, float x0, float y0, float x1, float y1, float u0,
                    float v0, float u1, float v1, float amount, const std::uint8_t* rgba) {
        // The origin indexes tables of four, so values outside 0..3 are pulled to the nearest end.
        const int origin = std::clamp(img.fillOrigin, 0, 3);
        float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
        float lo = 0.0f;  // the fillable angles are [lo, lo + range], counter-clockwise
        float range = 360.0f;
        if (img.fill == FillMethod::Radial360) {
            lo = 270.0f + 90.0f * static_cast<float>(origin);  // bottom, right, top, left
        } else if (img.fill == FillMethod::Radial180) {
            static constexpr float kLo[4] = {0, 270, 180, 90};  // bottom, left, top, right side
            const float sx[4] = {cx, x0, cx, x1};
            const float sy[4] = {y0, cy, y1, cy};
            cx = sx[origin];
            cy = sy[origin];
            lo = kLo[origin];
            range = 180.0f;
        } else {
            static constexpr float kLo[4] = {0, 270, 180,
                                             90};  // bottom-left, top-left, top-right, bottom-right
            const float sx[4] = {x0, x0, x1, x1};
            const float sy[4] = {y0, y1, y1, y0};
            cx = sx[origin];
            cy = sy[origin];
            lo = kLo[origin];
            range = 90.0f;
        }
        // Clockwise begins at the upper end of the range and counts down. Radial180 from the
        // bottom covers 0 to 180 degrees; at amount 0.25 it fills 0 to 45 degrees, or 180 down to
        // 135 when clockwise.
        const float sign = img.fillClockwise ? -1.0f : 1.0f;
        const float start = img.fillClockwise ? lo + range : lo;
        const float sweep = range * amount;
        // Finds where a ray from the centre leaves the rectangle, as the nearest of the sides it
        // heads for. From the middle of a 100 by 50 rectangle at 45 degrees the distances are 70.7
        // and 35.4, so the shorter one wins and the point lies 25 to the right and 25 up.
        const auto point = [&](float deg, float& px, float& py) {
            const float a = deg * engine::mathf::kDeg2Rad;
            const float dx = std::cos(a), dy = std::sin(a);
            float k = 1e30f;
            // Components below 1e-6 count as zero. The sine of 180 degrees comes out as a tiny
            // non-zero number, and for a centre lying on an edge it would give a distance of 0 and
            // collapse the point onto the centre.
            if (dx > 1e-6f) {
                k = std::min(k, (x1 - cx) / dx);
            } else if (dx < -1e-6f) {
                k = std::min(k, (x0 - cx) / dx);
            }
            if (dy > 1e-6f) {
                k = std::min(k, (y1 - cy) / dy);
            } else if (dy < -1e-6f) {
                k = std::min(k, (y0 - cy) / dy);
            }
            px = cx + dx * k;
            py = cy + dy * k;
        };
        // Six slots are the most it can need: the start, four corners and the end.
        std::array<float, 6> steps{};  // progress along the sweep, 0..sweep
        std::size_t count = 0;
        steps[count++] = 0.0f;
        const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        for (const auto& c : corners) {
            const float dx = c[0] - cx, dy = c[1] - cy;
            if (std::fabs(dx) < 1e-4f && std::fabs(dy) < 1e-4f) {
                continue;  // the fan's own centre
            }
            const float deg = std::atan2(dy, dx) * engine::mathf::kRad2Deg;
            // Measures the corner's angle from the start in the turning direction. With a
            // clockwise start at 180, a corner at 135 is (135 - 180) * -1 = 45 degrees along.
            const float along = engine::mathf::Repeat360((deg - start) * sign);
            // Corners exactly on the start or past the end are left out; the first would add an
            // empty triangle, the others would fill too much.
            if (along > 0.0f && along < sweep) {
                steps[count++] = along;
            }
        }
        // Slot 0 is the start at 0 and smaller than any corner kept, so sorting begins after it.
        // Out of order, the triangles would overlap and blend twice.
        for (std::size_t i = 2; i < count; ++i) {  // at most four corners: insertion sort
            for (std::size_t j = i; j > 1 && steps[j - 1] > steps[j]; --j) {
                std::swap(steps[j - 1], steps[j]);
            }
        }
        steps[count++] = sweep;
        // Texture coordinates follow the position in the rectangle linearly, so the picture stays
        // in place while the fill turns. DrawImage has already turned away rectangles with no
        // width or height, so the divisors are not 0.
        const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
        const auto uvx = [&](float px) { return u0 + (px - x0) * du; };
        const auto uvy = [&](float py) { return v0 + (py - y0) * dv; };
        // One triangle between each two neighbouring steps, so n steps give n - 1 triangles.
        for (std::size_t i = 0; i + 1 < count; ++i) {
            float ax, ay, bx, by;
            point(start + sign * steps[i], ax, ay);
            point(start + sign * steps[i + 1], bx, by);
            PushVertex(t, cx, cy, uvx(cx), uvy(cy), rgba);
            PushVertex(t, ax, ay, uvx(ax), uvy(ay), rgba);
            PushVertex(t, bx, by, uvx(bx), uvy(by), rgba);
        }
    }

    // Nine quads: corners keep their size, edges stretch one way, the middle both.
    void PushSliced(const Matrix4x4& t, const UiImage& img, float x0, float y0, float x1, float y1, float u0,
                    float v0, float u1, float v1, const std::uint8_t* rgba) {
        // The border's order is left, bottom, right, top, and uvBorder below follows the same
        // order.
        float l = img.border.x, b = img.border.y, r = img.border.z, tp = img.border.w;
        const float w = x1 - x0, h = y1 - y0;
        // Borders wider than the rectangle shrink together, so opposite corners meet but never cross.
        if (l + r > w && l + r > 0) {
            // With a width of 60 and borders of 40 and 40 the factor is 60 / 80 = 0.75: both
            // become 30 and the middle column has no width.
            const float k = w / (l + r);
            l *= k;
            r *= k;
        }
        if (b + tp > h && b + tp > 0) {
            const float k = h / (b + tp);
            b *= k;
            tp *= k;
        }
        const float xs[4] = {x0, x0 + l, x1 - r, x1};
        const float ys[4] = {y0, y0 + b, y1 - tp, y1};
        // The texture borders do not shrink with the others, so a squeezed corner shows its whole
        // picture smaller instead of a part of it.
        const float us[4] = {u0, u0 + img.uvBorder.x, u1 - img.uvBorder.z, u1};
        const float vs[4] = {v0, v0 + img.uvBorder.y, v1 - img.uvBorder.w, v1};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                // Skips columns and rows without size, such as a missing border or a middle that
                // has been squeezed away.
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j]) {
                    PushQuad(t, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], rgba);
                }
            }
        }
    }

    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1). A mirroring transform reverses
    // their direction, which does no harm because face culling is off wherever quads are drawn.
    void PushQuad(const Matrix4x4& t, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                  float v1, const std::uint8_t* rgba) {
        PushVertex(t, x0, y0, u0, v0, rgba);
        PushVertex(t, x1, y0, u1, v0, rgba);
        PushVertex(t, x1, y1, u1, v1, rgba);
        PushVertex(t, x0, y0, u0, v0, rgba);
        PushVertex(t, x1, y1, u1, v1, rgba);
        PushVertex(t, x0, y1, u0, v1, rgba);
    }
};

// Makes no GL calls. The objects are made in Create, which can report failure.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because deleting Impl through unique_ptr needs its full definition.
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(bool gles, std::string& error) {
    // epoxy packs the version as ten times the major number plus the minor, so OpenGL 3.3 reads as
    // 33.
    if (epoxy_gl_version() < (gles ? 30 : 33)) {
        error = std::string("the current GL context is older than ") +
                (gles ? "OpenGL ES 3.0" : "OpenGL 3.3") + " (version " + std::to_string(epoxy_gl_version()) +
                ")";
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    Impl& d = *r->impl_;
    d.gles = gles;
    const char* prefix = gl::ShaderPrefix(gles);
    d.versionLine = prefix;
    // Every feature at once, so a shader that does not build fails here rather than at a first draw.
    if (d.MeshProgramFor(kMeshVariants - 1) == nullptr) {
        // MeshProgramFor logs its error but does not hand it back. The program is therefore built
        // once more without features to get a message for the caller, with a general one if that
        // build succeeds.
        std::string probe;
        gl::LinkProgram(prefix, kMeshVs, kMeshFs, "mesh", probe);
        error = probe.empty() ? "shader program mesh does not build" : probe;
        return nullptr;
    }
    d.uiProgram = gl::LinkProgram(prefix, kUiVs, kUiFs, "ui", error);
    if (d.uiProgram == 0) {
        return nullptr;
    }
    d.edgeProgram = gl::LinkProgram(prefix, gl::kFullScreenVs, kEdgeFs, "edge filter", error);
    if (d.edgeProgram == 0) {
        return nullptr;
    }
    d.uUiScale = glGetUniformLocation(d.uiProgram, "uScale");
    d.uUiTex = glGetUniformLocation(d.uiProgram, "uTex");
    d.uUiDepth = glGetUniformLocation(d.uiProgram, "uDepth");
    d.uEdgeTexel = glGetUniformLocation(d.edgeProgram, "uTexel");
    glUseProgram(d.edgeProgram);
    glUniform1i(glGetUniformLocation(d.edgeProgram, "uScene"), 0);
    glUseProgram(0);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &d.whiteTex);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    // One opaque white pixel: multiplied by a colour it leaves the colour as it is, so untextured
    // draws can use the same shaders.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    d.SetSampling(TextureWrap::Repeat, TextureFilter::Point);

    glGenVertexArrays(1, &d.uiVao);
    glGenBuffers(1, &d.uiVbo);
    glBindVertexArray(d.uiVao);
    // The attribute pointers below record the buffer bound at this moment in uiVao, so FlushUi
    // only has to refill the buffer. The location numbers must match kUiVs.
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // The GL_TRUE scales the bytes to 0..1, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, gray)));
    // The corners (-1, -1), (3, -1) and (-1, 3) span twice the viewport each way, so its square
    // lies wholly inside. After clipping the texture coordinates still run from 0 to 1, and there
    // is no diagonal seam as with two triangles.
    const float cover[6] = {-1, -1, 3, -1, -1, 3};
    glGenVertexArrays(1, &d.quadVao);
    glGenBuffers(1, &d.quadVbo);
    glBindVertexArray(d.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(cover), cover, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glBindVertexArray(0);
    d.uiVerts.reserve(16384);
    d.items.reserve(1024);
    d.vignettes.reserve(8);
    d.sorted.reserve(1024);
    d.glyphs.reserve(1024);
    // GL keeps errors until they are read, so one left over from before Create is reported here
    // too.
    if (GLenum err = glGetError(); err != GL_NO_ERROR) {
        error = "GL error " + std::to_string(err) + " while creating the renderer's objects";
        return nullptr;
    }
    return r;
}

// Starts a frame: counters back to zero, buffers of the right size bound, and the whole picture
// cleared.
void GlRenderer::BeginFrame(int width, int height) {
    Impl& d = *impl_;
    d.stats = FrameStats{};
    ++d.frameIndex;
    if (d.frameIndex % 60 == 0) {
        d.Purge();
    }
    // A window without width or height, as when minimised, still gets a buffer of one pixel, so
    // sizes used as divisors are not 0.
    d.frameWidth = std::max(width, 1);
    d.frameHeight = std::max(height, 1);
    d.EnsureFramebuffer(d.frameWidth, d.frameHeight);
    // A frame not yet copied for reading is given up here, since its buffer is about to be
    // cleared.
    d.resolvePending = false;
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glViewport(0, 0, d.frameWidth, d.frameHeight);
    // The scissor and the depth mask also limit glClear. Left over from an earlier pass they would
    // leave parts of the old picture or its depth in place.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // Areas no camera covers take the tint as well, so they match the dimmed scene. The tint must
    // be set before BeginFrame for that.
    const Color black = d.Tinted(Color(0, 0, 0, 1));
    glClearColor(black.r, black.g, black.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The tint's alpha is its amount, and 0 turns it off. It covers what the cameras draw; canvases
// keep their colours.
void GlRenderer::SetSceneTint(Color tint) {
    impl_->tint = tint;
}

// Only stored. Uniforms are sent when EndCamera draws, so the last value set before EndCamera
// counts for the whole camera, including meshes queued earlier. The same goes for fog and shading.
void GlRenderer::SetLight(const LightParams& light) {
    impl_->light = light;
}
void GlRenderer::SetFog(const FogParams& fog) {
    impl_->fog = fog;
}

void GlRenderer::SetShading(const ShadingParams& shading) {
    impl_->shading = shading;
}

// Starts an empty queue, so it must come before the DrawMesh and DrawVignette calls of this
// camera; what was queued earlier and not drawn is lost.
void GlRenderer::BeginCamera(const CameraParams& camera) {
    Impl& d = *impl_;
    d.camera = camera;
    // Vectors stand on the right, so the view is applied first and the projection second.
    d.viewProj = camera.projection * camera.view;
    d.items.clear();
    d.vignettes.clear();
}

void GlRenderer::DrawVignette(const VignetteParams& vignette) {
    // A vignette that would show nothing must not enter the queue, because any queued one makes
    // EndCamera lay the tint over the picture as an extra layer.
    if (!vignette.positions.empty() && vignette.transparency != 0.0f) {
        impl_->vignettes.push_back(vignette);
    }
}

void GlRenderer::DrawMesh(const MeshView& mesh, const Matrix4x4& model, const SurfaceParams& surface) {
    Impl& d = *impl_;
    if (mesh.positions.empty()) {
        return;
    }
    // The model's translation stands for the whole mesh in the sort, so large transparent meshes
    // that overlap are ordered by their origins and not by their triangles.
    Vector3 origin{model.m[12], model.m[13], model.m[14]};
    float depth = d.camera.view.MultiplyPoint(origin).z;  // negative in front of the camera
    d.items.push_back({mesh, model, surface, depth, static_cast<std::uint32_t>(d.items.size())});
}

// Does the camera's drawing: clear, sort, opaque meshes, sky, transparent meshes, vignettes and
// last the tint layer if one is needed. Each step relies on the GL state left by the one before.
void GlRenderer::EndCamera() {
    Impl& d = *impl_;
    const Rect& vp = d.camera.viewport;
    // The viewport is given as fractions of the frame: a width of 0.5 in a frame 1280 wide gives
    // 640 pixels.
    const int x = static_cast<int>(std::lround(vp.x * d.frameWidth));
    const int y = static_cast<int>(std::lround(vp.y * d.frameHeight));
    const int w = static_cast<int>(std::lround(vp.width * d.frameWidth));
    const int h = static_cast<int>(std::lround(vp.height * d.frameHeight));
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
    // glClear ignores the viewport, so the scissor keeps this camera from wiping what others drew
    // beside it.
    glEnable(GL_SCISSOR_TEST);
    // A tint is exact in the shaders only over plain alpha blending; the vignette's own blend modes get
    // it as a layer drawn after them.
    d.tintInShader = d.tint.a > 0.0f && d.vignettes.empty();
    GLbitfield clear = 0;
    if (d.camera.clearColor) {
        // The background gets the tint here only when the surfaces do; with a tint layer it is
        // covered together with everything else.
        const Color bg = d.tintInShader ? d.Tinted(d.camera.background) : d.camera.background;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        clear |= GL_COLOR_BUFFER_BIT;
    }
    if (d.camera.clearDepth) {
        clear |= GL_DEPTH_BUFFER_BIT;
    }
    glDepthMask(GL_TRUE);
    if (clear != 0) {
        glClear(clear);
    }
    glDisable(GL_SCISSOR_TEST);

    // The pointers are taken now, when items no longer grows, and sorting them avoids moving whole
    // draw items.
    d.sorted.clear();
    for (const auto& item : d.items) {
        d.sorted.push_back(&item);
    }
    // Opaque first by queue then submission (scenes submit what is near first, so the depth test spares
    // the shading of what it hides); transparent after, far to near so blending composes.
    std::sort(d.sorted.begin(), d.sorted.end(), [](const Impl::DrawItem* a, const Impl::DrawItem* b) {
        if (a->surface.transparent != b->surface.transparent) {
            return !a->surface.transparent;
        }
        // The queue counts before depth, so a transparent surface in a later queue is drawn after
        // a farther one in an earlier queue only because of its queue, whatever the distances.
        if (a->surface.queue != b->surface.queue) {
            return a->surface.queue < b->surface.queue;
        }
        if (a->surface.transparent && a->depth != b->depth) {
            // View z is negative ahead of the camera, so a mesh at -10 sorts before one at -2 and
            // the farther one is drawn first.
            return a->depth < b->depth;
        }
        // std::sort does not keep the order of equal elements; this makes equal ones come out in
        // the same order each frame, without flicker.
        return a->order < b->order;
    });

    // From here on the uniforms of every program count as out of date.
    ++d.cameraPass;
    // The camera sits at the origin of view space, so taking that point back through the inverse
    // view gives its place in the world.
    d.cameraEye = d.camera.view.Inverse().MultiplyPoint(Vector3::Zero());
    const ShadingParams& sh = d.shading;
    // A table needs at least two colours per axis to mix between; without that the feature bit
    // stays off and the shader does not read uLut.
    const bool lut = sh.lut != nullptr && sh.lut->rgba != nullptr && sh.lutColors >= 2;
    d.passFeatures = (static_cast<unsigned>(d.fog.mode) & 3u) << kFogShift;
    d.passFeatures |= sh.screenSpaceFog ? kSsFog : 0u;
    d.passFeatures |= lut ? kLut : 0u;
    d.passFeatures |= engine::mathf::Clamp01(sh.grayscale) > 0.0f ? kGlobalGray : 0u;
    if (lut) {
        // Unit 1 is selected before TextureFor, since an upload binds to the active unit. Unit 0
        // is restored for the surface textures.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, d.TextureFor(sh.lut));
        glActiveTexture(GL_TEXTURE0);
    }
    const float viewportPx[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                 static_cast<float>(h)};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    GLuint current = 0;
    bool blending = false;
    // Without a sky gradient this counts as done, so the two checks below draw nothing.
    bool skyDrawn = !d.camera.skyGradient;
    for (const Impl::DrawItem* item : d.sorted) {
        // The sort puts all transparent surfaces at the end, so this switch happens once, at the
        // first of them.
        if (item->surface.transparent && !blending) {
            if (!skyDrawn) {
                // Behind everything opaque: only the pixels they left open are shaded.
                DrawSky(d.camera.skyTop, d.camera.skyBottom);
                skyDrawn = true;
                // DrawSky put the UI program in use. Forgetting the last one makes the next mesh
                // bind its own program again.
                current = 0;
            }
            // Set after DrawSky, which turns blending off and depth writes back on.
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent surfaces are still hidden by opaque ones in front, but they write no
            // depth, so they do not cut holes into each other.
            glDepthMask(GL_FALSE);
            blending = true;
        }
        d.DrawItemNow(*item, viewportPx, current);
    }
    // With no transparent surface in the queue the sky has not been drawn yet.
    if (!skyDrawn) {
        DrawSky(d.camera.skyTop, d.camera.skyBottom);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    DrawVignettes();
    if (d.tint.a > 0.0f && !d.tintInShader) {
        DrawTintLayer();
    }
    // The vignettes and the tint layer needed the camera's viewport, so the full one comes back
    // only now.
    glViewport(0, 0, d.frameWidth, d.frameHeight);
    d.items.clear();
    d.sorted.clear();
    d.vignettes.clear();
}

void GlRenderer::DrawSky(Color top, Color bottom) {
    Impl& d = *impl_;
    // Drawn with the UI program over a one-by-one canvas, within the camera's viewport, on the far
    // plane: the depth test leaves it only the pixels nothing else covers.
    glUseProgram(d.uiProgram);
    glUniform2f(d.uUiScale, 2.0f, 2.0f);
    // The shader writes depth 1 with w = 1, the same value the depth buffer is cleared to. It
    // passes with GL_LEQUAL; a strict less-than would reject it everywhere.
    glUniform1f(d.uUiDepth, 1.0f);
    glUniform1i(d.uUiTex, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    d.uiVerts.clear();
    d.uiBatchTex = d.whiteTex;
    d.uiBatchAtlas = nullptr;
    // The UI shader knows no tint, so the colours are tinted before they go in.
    if (d.tintInShader) {
        top = d.Tinted(top);
        bottom = d.Tinted(bottom);
    }
    const std::uint8_t t[4] = {ToByte(top.r), ToByte(top.g), ToByte(top.b), 255};
    const std::uint8_t b[4] = {ToByte(bottom.r), ToByte(bottom.g), ToByte(bottom.b), 255};
    const Matrix4x4 id;
    d.uiGray = 0;
    d.uiCorners = nullptr;
    // Both lower corners take the bottom colour and both upper ones the top colour, so the blend
    // depends on height alone and the diagonal between the triangles does not show.
    d.PushVertex(id, 0, 0, 0, 0, b);
    d.PushVertex(id, 1, 0, 0, 0, b);
    d.PushVertex(id, 1, 1, 0, 0, t);
    d.PushVertex(id, 0, 0, 0, 0, b);
    d.PushVertex(id, 1, 1, 0, 0, t);
    d.PushVertex(id, 0, 1, 0, 0, t);
    d.FlushUi();
    // DrawVignettes and DrawTintLayer use this program without setting the depth, so it has to go
    // back to 0 here.
    glUniform1f(d.uUiDepth, 0.0f);
    glDepthMask(GL_TRUE);
}

// Lays one rectangle of the tint over the camera's viewport, for passes with vignettes. It comes
// after them, so they are dimmed too.
void GlRenderer::DrawTintLayer() {
    Impl& d = *impl_;
    glUseProgram(d.uiProgram);
    glUniform2f(d.uUiScale, 2.0f, 2.0f);
    glUniform1i(d.uUiTex, 0);
    glEnable(GL_BLEND);
    // The colour is mixed by the tint's alpha as in the mesh shader; the factors zero and one
    // leave the alpha in the frame buffer untouched.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    d.uiVerts.clear();
    d.uiBatchTex = d.whiteTex;
    d.uiBatchAtlas = nullptr;
    const std::uint8_t c[4] = {ToByte(d.tint.r), ToByte(d.tint.g), ToByte(d.tint.b), ToByte(d.tint.a)};
    const Matrix4x4 id;
    d.uiGray = 0;
    d.uiCorners = nullptr;
    d.PushQuad(id, 0, 0, 1, 1, 0, 0, 0, 0, c);
    d.FlushUi();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

namespace {
// Turns the numbers a vignette carries into GL blend factors. 5 is not listed, so it goes to the
// default like any unknown number.
GLenum BlendFactorOf(int factor) {
    switch (factor) {
        case 0:
            return GL_ZERO;
        case 1:
            return GL_ONE;
        case 2:
            return GL_DST_COLOR;
        case 3:
            return GL_SRC_COLOR;
        case 4:
            return GL_ONE_MINUS_DST_COLOR;
        case 6:
            return GL_ONE_MINUS_SRC_COLOR;
        case 7:
            return GL_DST_ALPHA;
        case 8:
            return GL_ONE_MINUS_DST_ALPHA;
        case 9:
            return GL_SRC_ALPHA_SATURATE;
        case 10:
            return GL_ONE_MINUS_SRC_ALPHA;
        default:
            return GL_SRC_ALPHA;
    }
}
}  // namespace

void GlRenderer::DrawVignettes() {
    Impl& d = *impl_;
    if (d.vignettes.empty()) {
        return;
    }
    // Clip space plus one is the UI program's [0, 2] canvas; the camera's viewport is still set.
    glUseProgram(d.uiProgram);
    glUniform2f(d.uUiScale, 1.0f, 1.0f);
    glUniform1i(d.uUiTex, 0);
    glEnable(GL_BLEND);
    const Matrix4x4 id;
    d.uiGray = 0;
    d.uiCorners = nullptr;
    for (const VignetteParams& v : d.vignettes) {
        d.uiVerts.clear();
        d.uiBatchTex = d.TextureFor(v.texture);
        // With no atlas noted, the batch keeps the texture set just before; the vertices are
        // pushed directly and do not go through UseUiTexture.
        d.uiBatchAtlas = nullptr;
        glBlendFuncSeparate(BlendFactorOf(v.blendSrc), BlendFactorOf(v.blendDst), GL_ZERO, GL_ONE);
        // Keeps the divisions by the ratio defined when none is given.
        const float ratio = v.ratio > 0.0f ? v.ratio : 1.0f;
        // How far the inner edge moves in, in clip units, where the viewport is 2 wide. With a
        // width of 0.1, a ratio of 2 and vertical off, dx is 0.1 and dy 0.2; in a viewport twice
        // as wide as high both are the same number of pixels.
        const float dx = 2.0f * v.width * (v.vertical ? 1.0f : 1.0f / ratio);
        const float dy = 2.0f * v.width * (v.vertical ? ratio : 1.0f);
        const bool textured = v.texture != nullptr && v.texture->rgba != nullptr;
        const std::size_t n = v.positions.size();
        if (std::any_of(v.indices.begin(), v.indices.end(), [n](std::uint32_t i) { return i >= n; })) {
            continue;  // like any mesh with indices past its vertices: not drawn
        }
        const auto vertex = [&](std::uint32_t i) {
            const Vector3 p = v.positions[i];
            const engine::Vector4 uv = i < v.uvs.size() ? v.uvs[i] : engine::Vector4{};
            const float in = uv.x;  // 0 on the screen edge, 1 on the inner edge
            // Moves the vertex towards the centre by the sign of its position. With dx = 0.1, an
            // inner vertex at x = 1 goes to 0.9 and one at -1 to -0.9, while outer ones with in =
            // 0 stay on the edge.
            const float x = p.x - (p.x > 0 ? 1.0f : p.x < 0 ? -1.0f : 0.0f) * dx * in;
            const float y = p.y - (p.y > 0 ? 1.0f : p.y < 0 ? -1.0f : 0.0f) * dy * in;
            // Without a texture the band fades by itself, from full strength at the edge to
            // nothing inside; a texture brings its own fade.
            const float alpha = v.tint.a * v.transparency * (textured ? 1.0f : 1.0f - in);
            const std::uint8_t rgba[4] = {ToByte(v.tint.r), ToByte(v.tint.g), ToByte(v.tint.b),
                                          ToByte(alpha)};
            d.PushVertex(id, x + 1.0f, y + 1.0f, uv.x, uv.y, rgba);
        };
        if (v.indices.empty()) {
            for (std::uint32_t i = 0; i < n / 3 * 3; ++i) {
                vertex(i);
            }
        } else {
            for (std::size_t i = 0; i + 2 < v.indices.size(); i += 3) {
                vertex(v.indices[i]);
                vertex(v.indices[i + 1]);
                vertex(v.indices[i + 2]);
            }
        }
        // Flushed for each vignette, because the next one may use other blend factors or another
        // texture.
        d.FlushUi();
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void GlRenderer::BeginCanvas(float width, float height) {
    Impl& d = *impl_;
    // At least 1, since the scale below divides by it.
    d.canvasW = std::max(width, 1.0f);
    d.canvasH = std::max(height, 1.0f);
    // Starts an empty batch on the white texture, which is what lets UseUiTexture move early plain
    // quads onto an atlas.
    d.uiVerts.clear();
    d.uiBatchTex = d.whiteTex;
    d.uiBatchAtlas = nullptr;
    glViewport(0, 0, d.frameWidth, d.frameHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Separate alpha factors keep the frame's alpha opaque, so screenshots are not washed out; under the
    // edge filter (whose output is opaque) the alpha keeps what the canvas leaves of the 3D picture.
    if (d.edgeFilter && d.samples <= 1) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glUseProgram(d.uiProgram);
    glUniform1f(d.uUiDepth, 0.0f);
    glUniform2f(d.uUiScale, 2.0f / d.canvasW, 2.0f / d.canvasH);
    glUniform1i(d.uUiTex, 0);
}

void GlRenderer::DrawImage(const UiImage& img) {
    Impl& d = *impl_;
    if (img.color.a <= 0.0f || img.rect.width == 0.0f || img.rect.height == 0.0f) {
        return;
    }
    const std::uint8_t rgba[4] = {ToByte(img.color.r), ToByte(img.color.g), ToByte(img.color.b),
                                  ToByte(img.color.a)};
    float u0 = img.uv.x, v0 = img.uv.y, u1 = img.uv.XMax(), v1 = img.uv.YMax();
    // Must be settled before vertices are pushed: UseUiTexture may flush or rewrite the pending
    // ones, and the white block's coordinates depend on the atlas bound now.
    if (img.texture == nullptr) {
        // Plain quads sample the white block of whatever atlas is bound, so they never break a batch.
        if (d.uiBatchAtlas != nullptr) {
            u0 = u1 = d.uiBatchAtlas->WhiteU();
            v0 = v1 = d.uiBatchAtlas->WhiteV();
        } else {
            d.UseUiTexture(d.whiteTex);
        }
    } else {
        d.UseUiTexture(d.TextureFor(img.texture));
    }
    d.uiGray = ToByte(img.grayscale);
    // Points into the caller's image, so it has meaning only during this call; the functions that
    // push vertices set it anew before they begin.
    d.uiCorners = img.cornerColors ? &img.corners : nullptr;
    // The whole rectangle, taken before the fill cuts it, so a half-filled bar shows half of the
    // gradient and not a squeezed one.
    d.uiCornerRect = img.rect;
    const Matrix4x4& t = img.transform;
    float x0 = img.rect.x, y0 = img.rect.y, x1 = img.rect.XMax(), y1 = img.rect.YMax();
    const float amount = engine::mathf::Clamp01(img.fillAmount);
    switch (img.fill) {
        case FillMethod::None:
            break;
        case FillMethod::Horizontal:
            if (img.fillOrigin == 1) {
                // Origin 1 keeps the far edge and moves the near one. A bar from 100 to 200 at
                // amount 0.25 runs from 200 - 25 = 175 to 200, and its texture is cut in the same
                // proportion, so the picture is cropped and not squeezed.
                x0 = x1 - (x1 - x0) * amount;
                u0 = u1 - (u1 - u0) * amount;
            } else {
                x1 = x0 + (x1 - x0) * amount;
                u1 = u0 + (u1 - u0) * amount;
            }
            break;
        case FillMethod::Vertical:
            if (img.fillOrigin == 1) {
                y0 = y1 - (y1 - y0) * amount;
                v0 = v1 - (v1 - v0) * amount;
            } else {
                y1 = y0 + (y1 - y0) * amount;
                v1 = v0 + (v1 - v0) * amount;
            }
            break;
        case FillMethod::Radial90:
        case FillMethod::Radial180:
        case FillMethod::Radial360: {
            if (amount <= 0.0f) {
                return;
            }
            // A complete radial fill is the plain rectangle, so it leaves the switch and is drawn
            // as one quad.
            if (amount >= 1.0f) {
                break;
            }
            d.PushRadial(t, img, x0, y0, x1, y1, u0, v0, u1, v1, amount, rgba);
            d.uiCorners = nullptr;
            return;
        }
    }
    // Catches fills cut down to nothing and rectangles with a negative size, which the test for
    // zero at the top lets through.
    if (x1 - x0 <= 0.0f || y1 - y0 <= 0.0f) {
        return;
    }
    if (img.fill == FillMethod::None && img.texture != nullptr &&
        (img.border.x > 0 || img.border.y > 0 || img.border.z > 0 || img.border.w > 0)) {
        d.PushSliced(t, img, x0, y0, x1, y1, u0, v0, u1, v1, rgba);
        d.uiCorners = nullptr;
        return;
    }
    d.PushQuad(t, x0, y0, x1, y1, u0, v0, u1, v1, rgba);
    d.uiCorners = nullptr;
}

void GlRenderer::DrawText(const UiText& text) {
    Impl& d = *impl_;
    if (text.text.empty() || text.color.a <= 0.0f) {
        return;
    }
    Font* font = text.font != nullptr ? text.font : DefaultFont();
    if (font == nullptr) {
        return;
    }
    // Layout writes the glyph quads into the shared list and returns the atlas they belong to. The
    // list is reused by the next text, so it is turned into vertices right away.
    const FontAtlas& atlas = font->Layout(text.text, text.rect, text.style, d.glyphs, text.pixelsPerUnit);
    // Passing the atlas along is what allows plain quads before and after the text to join its
    // batch.
    d.UseUiTexture(d.AtlasTexture(atlas), &atlas);
    d.uiGray = 0;
    d.uiCorners = nullptr;
    const std::uint8_t rgba[4] = {ToByte(text.color.r), ToByte(text.color.g), ToByte(text.color.b),
                                  ToByte(text.color.a)};
    for (const GlyphQuad& g : d.glyphs) {
        d.PushQuad(text.transform, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, rgba);
    }
}

void GlRenderer::EndCanvas() {
    Impl& d = *impl_;
    // Without this the last batch would be lost, because the next BeginCanvas throws pending
    // vertices away.
    d.FlushUi();
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Finishes the picture and, when present is set, shows it. It is the filter, a direct resolve or a
// plain copy that reaches the window, depending on the mode; the copy for ReadFrame is put off
// where the window can be served without it.
void GlRenderer::EndFrame(bool present) {
    Impl& d = *impl_;
    if (debugLine_) {
        // The line reports the frame before, whose counts are complete.
        int n = std::snprintf(d.debugText, sizeof(d.debugText), "draw calls %d  triangles %d  uploads %d",
                              last_.drawCalls, last_.triangles, last_.meshUploads + last_.textureUploads);
        // The time is added only when one is set and the first part fitted whole, so the offset
        // into the buffer stays inside it.
        if (debugFrameMs_ >= 0.0 && n > 0 && static_cast<std::size_t>(n) < sizeof(d.debugText)) {
            std::snprintf(d.debugText + n, sizeof(d.debugText) - static_cast<std::size_t>(n), "  %.1f ms",
                          debugFrameMs_);
        }
        const float w = static_cast<float>(d.frameWidth);
        const float h = static_cast<float>(d.frameHeight);
        // One 64th of the height, so a frame 1080 high gets about 16.9; below 768 the lower limit
        // of 12 applies.
        const float size = std::max(12.0f, h / 64.0f);
        // The line is drawn as an ordinary canvas before the frame is copied, so it also appears
        // in a read picture, and its draws count in the numbers the next frame shows.
        BeginCanvas(w, h);
        UiImage back;
        back.rect = Rect(0, h - size * 1.5f, w, size * 1.5f);
        back.color = Color(0, 0, 0, 0.55f);
        DrawImage(back);
        UiText line;
        line.rect = Rect(size * 0.4f, h - size * 1.5f, w, size * 1.5f);
        line.text = d.debugText;
        line.style.size = size;
        line.style.vAlign = VAlign::Middle;
        line.color = Color(0.7f, 1.0f, 0.7f, 1.0f);
        DrawText(line);
        EndCanvas();
    }
    bool shown = false;
    if (d.edgeFilter && d.samples <= 1) {
        // The filter is the copy to the window; the read-back target gets its own pass when read.
        d.resolvePending = true;
        if (present) {
            d.FilterEdges(0);
            d.haveFrame = true;
            last_ = d.stats;
            return;
        }
        // Off-screen there is no window copy, so the filter runs at once into the read-back
        // target; present is false here, and the steps below add nothing.
        d.ResolveForReading();
    }
    if (present && d.samples > 1 && !d.directResolveFails) {
        // Resolved straight into the window; the read-back copy is made only if the frame is read.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
            // Earlier errors are not this blit's (a lost context reports forever, hence the bound).
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, d.frameWidth, d.frameHeight, 0, 0, d.frameWidth, d.frameHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // A blit reports trouble only through glGetError, which is why older errors were cleared
        // first. On failure shown stays false and the two steps below take over in the same frame.
        if (glGetError() == GL_NO_ERROR) {
            shown = true;
            d.resolvePending = true;
        } else {
            // Some drivers resolve only between equal formats (the window's may lack alpha).
            d.directResolveFails = true;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    }
    if (d.samples > 1 && !shown) {
        // Resolving clears the flag again, so a later ReadFrame uses this copy without resolving
        // twice.
        d.resolvePending = true;
        d.ResolveForReading();
    }
    // For a plain frame this copies fbo itself; for a multisampled one it copies the picture just
    // resolved into resolveFbo.
    if (present && !shown) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, d.ResultFbo());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, d.frameWidth, d.frameHeight, 0, 0, d.frameWidth, d.frameHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    }
    d.haveFrame = true;
    last_ = d.stats;
}

int GlRenderer::SetMultisample(int samples) {
    Impl& d = *impl_;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // 0 and 1 both mean off, and larger numbers are cut to the driver's limit: asking for 16 where
    // 8 is the most gives 8. The return value tells the caller what is in force.
    const int wanted = samples > 1 ? std::min(samples, static_cast<int>(most)) : 0;
    if (wanted != d.samples) {
        d.samples = wanted > 1 ? wanted : 0;
        d.fbWidth = 0;  // remade at the next frame
        d.fbHeight = 0;
        d.haveFrame = false;
    }
    return d.samples;
}

int GlRenderer::Multisample() const {
    return impl_->samples;
}

void GlRenderer::SetEdgeFilter(bool on) {
    Impl& d = *impl_;
    // Setting the same value again changes nothing, so the buffers and the finished frame are
    // kept.
    if (on != d.edgeFilter) {
        d.edgeFilter = on;
        d.fbWidth = 0;  // remade at the next frame
        d.fbHeight = 0;
        d.haveFrame = false;
    }
}

bool GlRenderer::EdgeFilter() const {
    return impl_->edgeFilter;
}

// The filter can be switched on and still not run, because multisampling takes its place.
bool GlRenderer::EdgeFilterActive() const {
    return impl_->edgeFilter && impl_->samples <= 1;
}

Image GlRenderer::ReadFrame() {
    Impl& d = *impl_;
    Image img;
    // With no finished frame the image returned is empty, so callers should check its size.
    if (!d.haveFrame) {
        return img;
    }
    img.width = d.frameWidth;
    img.height = d.frameHeight;
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height);
    // Comes before the bind below, because it binds frame buffers itself. glReadPixels cannot read
    // a multisampled buffer, which is why the resolved one is used.
    d.ResolveForReading();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.ResultFbo());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    // GL rows run bottom to top; pictures run top to bottom.
    const std::size_t row = static_cast<std::size_t>(img.width);
    // Swaps rows from the outside in, up to the middle: with 5 rows, 0 goes with 4 and 1 with 3,
    // while row 2 stays where it is.
    for (int y = 0; y < img.height / 2; ++y) {
        std::swap_ranges(img.pixels.begin() + static_cast<std::ptrdiff_t>(y * row),
                         img.pixels.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         img.pixels.begin() + static_cast<std::ptrdiff_t>((img.height - 1 - y) * row));
    }
    return img;
}

// Builds and runs the given variants ahead of time, so that their first real use does not stall a
// frame. Returns how many builds it took, so variants that were already there add nothing.
int GlRenderer::WarmUp(std::span<const MeshVariant> variants) {
    Impl& d = *impl_;
    const int before = d.programsBuilt;
    if (d.warmVao == 0) {
        // One triangle with all three corners on one point: set up, then culled for having no area.
        const MeshVertex corners[3] = {};
        glGenVertexArrays(1, &d.warmVao);
        glGenBuffers(1, &d.warmVbo);
        glBindVertexArray(d.warmVao);
        glBindBuffer(GL_ARRAY_BUFFER, d.warmVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
        Impl::MeshAttributes();
    }
    // The draws need a real target even before the first frame, when the frame size is still 0;
    // one pixel is enough then.
    d.EnsureFramebuffer(std::max(d.frameWidth, 1), std::max(d.frameHeight, 1));
    glBindFramebuffer(GL_FRAMEBUFFER, d.fbo);
    glBindVertexArray(d.warmVao);
    // Both units get a complete texture, so the variants that sample have something valid to read.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, d.whiteTex);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const MeshVariant& v : variants) {
        // Puts the key together with the same bits as EndCamera and FeaturesOf; if they drifted
        // apart, other programs would be warmed than the ones drawn.
        unsigned key = (static_cast<unsigned>(v.fog) & 3u) << kFogShift;
        key |= (v.textured ? kTextured : 0u) | (v.lit ? kLit : 0u) | (v.gray ? kGray : 0u);
        key |= (v.screenSpaceFog ? kSsFog : 0u) | (v.lut ? kLut : 0u) | (v.globalGray ? kGlobalGray : 0u);
        Impl::MeshProgram* p = d.MeshProgramFor(key);
        if (p == nullptr) {
            continue;
        }
        glUseProgram(p->id);
        // The driver compiles per program and per state: both the opaque and the blended one.
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        // No uniforms are set for this. The three corners are equal, so under any matrix they fall
        // on one point and no pixel changes.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    // Puts back the state the loop changed, depth writes above all, since a clear would otherwise
    // leave the old depth.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glFinish();  // the driver builds its code when the draws run, not when they are queued
    return d.programsBuilt - before;
}

int GlRenderer::ProgramsBuilt() const {
    return impl_->programsBuilt;
}

void GlRenderer::Finish() {
    glFinish();
}

Font* GlRenderer::DefaultFont() {
    Impl& d = *impl_;
    if (!d.fontTried) {
        // Set before the attempt, so a missing font is searched for and logged once and not for
        // every text. Later calls return null and DrawText skips the text.
        d.fontTried = true;
        std::string error;
        std::string path = Font::FindDefaultPath(error);
        if (!path.empty()) {
            d.font = Font::Load(path, error);
        }
        if (!d.font) {
            engine::log::Error("renderer: text is not drawn: " + error);
        }
    }
    return d.font.get();
}

// Frees the GPU copy now instead of waiting for Purge. An unknown id is ignored, and drawing the
// id again simply uploads it anew.
void GlRenderer::ForgetMesh(std::uint64_t id) {
    auto it = impl_->meshes.find(id);
    if (it != impl_->meshes.end()) {
        Impl::FreeMesh(it->second);
        impl_->meshes.erase(it);
    }
}

void GlRenderer::ForgetTexture(std::uint64_t id) {
    auto it = impl_->textures.find(id);
    if (it != impl_->textures.end()) {
        glDeleteTextures(1, &it->second.tex);
        impl_->textures.erase(it);
    }
}

// Counts meshes kept under an id; the shared entry for meshes without one is not included.
std::size_t GlRenderer::CachedMeshCount() const {
    return impl_->meshes.size();
}
std::size_t GlRenderer::CachedTextureCount() const {
    return impl_->textures.size();
}

}  // namespace platform::desktop
