#pragma once
// The OpenGL renderer: meshes lit by one directional light plus ambient through perspective cameras, then
// UI canvases on top (coloured and textured quads, filled images, TrueType text), into an off-screen
// framebuffer that is copied to the window and can be read back at any time as the last frame.
//
// It draws plain views of data, so it knows nothing of scenes: the scene walker (scene_renderer.h) turns
// the engine's rendering model into these calls. GLSL is written once and compiled as "#version 330 core"
// or "#version 300 es", so the same renderer runs on OpenGL ES 3.0.
//
// Ownership: the renderer owns its GL objects (programs, buffers, cached meshes and textures, the frame
// buffer) and the default UI font; it needs the GL context it was created on to be current for every call
// and to outlive it. Views passed in are borrowed only until the call that ends their pass (EndCamera for
// meshes, the draw call itself for UI). Main thread only.

#include <engine/math.h>
#include <platform/desktop/font.h>
#include <platform/desktop/image.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform::desktop {

// A mesh to draw. `id` + `version` key the GPU cache: a new version uploads again, id 0 is never cached.
struct MeshView {
    std::uint64_t id = 0;
    std::uint32_t version = 0;
    std::span<const engine::Vector3> positions;
    std::span<const engine::Vector3> normals;  // empty: computed from the triangles at upload
    std::span<const engine::Vector2> uvs;      // empty: uvs4's x and y, else all (0, 0)
    std::span<const engine::Color> colors;     // empty: all white
    std::span<const std::uint32_t> indices;    // empty: the positions taken three by three
    std::span<const engine::Vector4> uvs4;     // the engine's four-component UV channel
};

enum class TextureWrap { Repeat, Clamp, Mirror };
enum class TextureFilter { Point, Bilinear, Trilinear };

// RGBA8 pixels, the first row is the bottom one (v = 0). Cached like meshes, by id + version.
struct TextureView {
    std::uint64_t id = 0;
    std::uint32_t version = 0;
    int width = 0;
    int height = 0;
    const std::uint8_t* rgba = nullptr;
    TextureWrap wrap = TextureWrap::Repeat;
    TextureFilter filter = TextureFilter::Bilinear;
};

struct SurfaceParams {
    engine::Color color = engine::Color::White();
    const TextureView* texture = nullptr;
    engine::Vector4 textureScaleOffset{1, 1, 0, 0};  // uv * xy + zw
    bool lit = true;
    bool transparent = false;  // blended, no depth writes, drawn after opaque ones, far to near
    int queue = 2000;          // lower draws first within the opaque and the transparent groups
    float grayscale = 0.0f;    // 0 full colour, 1 grey
};

struct CameraParams {
    engine::Matrix4x4 view;             // world to view (GL convention: looks down -Z), see ViewMatrix
    engine::Matrix4x4 projection;       // see PerspectiveMatrix
    engine::Rect viewport{0, 0, 1, 1};  // normalized, Y up
    bool clearColor = true;
    bool clearDepth = true;
    engine::Color background{0.19f, 0.3f, 0.47f, 1};
    // A vertical gradient behind everything, drawn after the clear (a sky).
    bool skyGradient = false;
    engine::Color skyTop{0.25f, 0.5f, 0.85f, 1};
    engine::Color skyBottom{0.75f, 0.87f, 0.97f, 1};
};

struct LightParams {
    engine::Vector3 direction{0.3f, -1.0f, 0.5f};  // the way the light travels
    engine::Color color = engine::Color::White();
    float intensity = 1.0f;
    engine::Color ambient{0.35f, 0.35f, 0.4f, 1};
};

enum class FogMode { None = 0, Linear = 1, Exponential = 2, ExponentialSquared = 3 };

// Distance fog over lit and unlit surfaces (not the sky, not the UI), by distance from the camera.
struct FogParams {
    FogMode mode = FogMode::None;
    engine::Color color{0.5f, 0.5f, 0.5f, 1};
    float density = 0.01f;  // exponential modes
    float start = 0.0f;     // linear mode
    float end = 300.0f;
};

// The game shaders' global settings (what the scene's light settings publish), over every mesh surface.
// Applied per fragment in this order: screen-space fog, colour grading, grayscale.
struct ShadingParams {
    // Fog whose amount grows linearly with the distance from the camera, from `fogStart` over `fogLength`,
    // and whose colour runs from `fogBottom` at the bottom of the viewport to `fogTop` at its top.
    bool screenSpaceFog = false;
    engine::Color fogTop{1, 1, 1, 1};
    engine::Color fogBottom{1, 1, 1, 1};
    float fogStart = 0.0f;
    float fogLength = 1.0f;
    // Colour grading through a lookup strip of `lutColors` slices of `lutColors`² texels (red across a
    // slice, green up, blue from slice to slice), mixed with the ungraded colour by `lutIntensity`.
    // Null: no grading.
    const TextureView* lut = nullptr;
    int lutColors = 32;
    float lutIntensity = 1.0f;
    // How far every finished mesh colour goes towards grey (0 colour, 1 grey), on top of a surface's own.
    float grayscale = 0.0f;
};

// The vignette frame: a mesh of zero-area quads round the viewport edge in clip space (x, y in -1..1),
// whose inner vertices (uv.x = 1) the renderer moves inwards by `width` of the viewport's shorter side
// (`vertical`: the shorter side is the horizontal one; `ratio` the viewport's width over its height).
// Drawn over the camera's surfaces with `tint` × texture, its alpha times `transparency`, fading to
// nothing at the inner edge when it has no texture.
struct VignetteParams {
    std::span<const engine::Vector3> positions;
    std::span<const engine::Vector4> uvs;
    std::span<const std::uint32_t> indices;
    const TextureView* texture = nullptr;
    engine::Color tint{1, 1, 1, 1};
    float width = 0.1f;
    float ratio = 1.0f;
    bool vertical = true;
    float transparency = 1.0f;
    int blendSrc = 5;  // the engine's blend factors: 0 zero, 1 one, 5 source alpha, 10 one minus it
    int blendDst = 10;
};

// Projection of a perspective camera (vertical field of view in degrees) for GL clip space.
engine::Matrix4x4 PerspectiveMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane);
// World-to-view matrix of a camera placed by `cameraToWorld` in the engine's left-handed space: the
// camera's forward (+Z) becomes GL's -Z.
engine::Matrix4x4 ViewMatrix(const engine::Matrix4x4& cameraToWorld);

enum class FillMethod { None, Horizontal, Vertical, Radial90, Radial180, Radial360 };

// A UI quad. `transform` maps the rect's space to canvas units (Y up).
struct UiImage {
    engine::Matrix4x4 transform;
    engine::Rect rect;
    engine::Color color = engine::Color::White();
    const TextureView* texture = nullptr;  // null: a plain colour
    engine::Rect uv{0, 0, 1, 1};
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom, 1 right, 2 top, 3 left.
    // Radial180 turns about the middle of a side: 0 bottom, 1 left, 2 top, 3 right. Radial90 about a
    // corner: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // Nine-slice borders (left, bottom, right, top) in rect units, and the same borders in uv units.
    // Used for textured, unfilled images; zero borders draw one quad.
    engine::Vector4 border{};
    engine::Vector4 uvBorder{};
    float grayscale = 0.0f;  // 0 full colour, 1 grey
    // Per-corner colours (u, v) = (0,0), (0,1), (1,1), (1,0) of the rect, times `color`.
    bool cornerColors = false;
    std::array<engine::Color, 4> corners{};
};

struct UiText {
    engine::Matrix4x4 transform;
    engine::Rect rect;
    std::string_view text;
    TextStyle style;
    engine::Color color = engine::Color::White();
    Font* font = nullptr;        // null: the renderer's default font
    float pixelsPerUnit = 1.0f;  // frame pixels per rect unit, to bake glyphs at the size they show at
};

// A combination of what mesh draws ask of the shaders; each one is its own compiled program.
struct MeshVariant {
    bool textured = false;
    bool lit = false;
    bool gray = false;  // a surface's own grayscale amount above 0
    // What every surface of a camera pass takes from the scene's settings.
    FogMode fog = FogMode::None;
    bool screenSpaceFog = false;
    bool lut = false;
    bool globalGray = false;
};

struct FrameStats {
    int drawCalls = 0;
    int triangles = 0;
    int meshUploads = 0;
    int textureUploads = 0;
    int programsBuilt = 0;  // shader programs compiled and linked during the frame (a hitch each)
};

class GlRenderer {
  public:
    // Needs a current GL 3.3 core or GLES 3.0 context. Null with `error` naming the failing shader or
    // object and the driver's reason.
    static std::unique_ptr<GlRenderer> Create(bool gles, std::string& error);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // A flat colour laid over everything the cameras of the next frames draw (rgb, and alpha for how
    // much), as a translucent full-screen layer over the 3D picture would be, but worked into the
    // surfaces' own shading instead of costing a blended pass over every pixel. Alpha 0: none.
    void SetSceneTint(engine::Color tint);
    // Starts a frame of `width` × `height` pixels, cleared to black (tinted).
    void BeginFrame(int width, int height);
    void SetLight(const LightParams& light);
    void SetFog(const FogParams& fog);
    // Global shader settings for the cameras that follow; the lookup texture is borrowed until EndFrame.
    void SetShading(const ShadingParams& shading);

    void BeginCamera(const CameraParams& camera);
    void DrawMesh(const MeshView& mesh, const engine::Matrix4x4& model, const SurfaceParams& surface);
    // Queued like meshes; drawn after every surface of the camera, in submission order.
    void DrawVignette(const VignetteParams& vignette);
    void EndCamera();

    // A canvas of `width` × `height` units stretched over the whole frame, drawn over everything before.
    void BeginCanvas(float width, float height);
    void DrawImage(const UiImage& image);
    void DrawText(const UiText& text);
    void EndCanvas();

    // Finishes the frame (with the debug line, when on). `present` copies it to the window's back buffer.
    void EndFrame(bool present);

    // The last finished frame, top row first, read between its EndFrame and the next BeginFrame. Empty
    // before the first frame.
    Image ReadFrame();
    // Anti-aliasing: draws with `samples` per pixel (0 or 1: off; clamped to what the driver offers)
    // and resolves each frame before it is shown or read. Returns the count in use.
    int SetMultisample(int samples);
    int Multisample() const;
    // Anti-aliasing by a post pass: the finished frame goes through an edge filter (luma contrast,
    // blended along the edge) as it is copied to the window or read; what the canvases drew is left as
    // drawn. Used when multisampling is off.
    void SetEdgeFilter(bool on);
    bool EdgeFilter() const;
    bool EdgeFilterActive() const;
    // Waits until the GPU (or the software rasteriser's threads) finished every command: for timing.
    void Finish();

    // Builds the programs of `variants` that are not built yet and runs each once, opaque and blended,
    // over no pixel, so that neither this renderer nor the driver compiles one at a first real draw (a
    // visible hitch on software GL). Call between frames, while a loading screen shows. Returns how many
    // programs it built.
    int WarmUp(std::span<const MeshVariant> variants);
    // Mesh programs built since the renderer was made (warm-ups included).
    int ProgramsBuilt() const;

    const FrameStats& LastFrameStats() const { return last_; }
    void SetDebugLineVisible(bool visible) { debugLine_ = visible; }
    // Milliseconds the frame before took, shown on the debug line (negative: not shown).
    void SetDebugFrameMs(double ms) { debugFrameMs_ = ms; }
    bool DebugLineVisible() const { return debugLine_; }
    // The font text uses by default; null (with one error logged) when none could be loaded.
    Font* DefaultFont();

    // Drops cached GPU copies (the scene walker calls these when engine assets die).
    void ForgetMesh(std::uint64_t id);
    void ForgetTexture(std::uint64_t id);
    std::size_t CachedMeshCount() const;
    std::size_t CachedTextureCount() const;
    // Cache entries unused for this many frames are freed.
    static constexpr std::uint64_t kCacheIdleFrames = 300;

  private:
    GlRenderer();
    void DrawSky(engine::Color top, engine::Color bottom);
    void DrawTintLayer();
    void DrawVignettes();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    FrameStats last_;
    bool debugLine_ = false;
    double debugFrameMs_ = -1.0;
};

}  // namespace platform::desktop
