/*
 * Runs the SDL and OpenGL desktop backend under a real Player, with an off-screen window, and
 * checks both directions of the connection. Outward, a scene is rendered and its pixels, draw
 * statistics and screenshots are compared with computed values. Inward, SDL events are pushed into
 * the queue and must show up as touches, focus, pause or quit after the next frame. The fixture
 * creates the backend first and the player on top of it, and takes them down in reverse; where no
 * GL context is available the tests are skipped.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <engine/ui/ui.h>
#include <platform/desktop/desktop_backend.h>

#include <filesystem>

#include "gl_fixture.h"

namespace platform::desktop::testing {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// The canvases here have no scaling, so one UI unit is one pixel and the same numbers serve for
// placing graphics and for sampling the image.
constexpr int kW = 180;
constexpr int kH = 320;

// With anchors and pivot at zero, the position is the lower left corner of the rectangle measured
// from the parent's lower left corner, y up. The object must come from CreateUiObject, since the
// result of AsRect is used without a check.
engine::ui::RectTransform& Place(engine::GameObject& go, Vector2 position, Vector2 size) {
    auto* rt = engine::ui::AsRect(go.transform());
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetAnchoredPosition(position);
    rt->SetSize(size);
    return *rt;
}

engine::GameObject& Canvas(engine::Scene& scene, const char* name, int sortingOrder) {
    engine::GameObject& go = engine::ui::CreateUiObject(scene, name);
    go.AddComponent<engine::ui::Canvas>().SetSortingOrder(sortingOrder);
    return go;
}

engine::ui::Image& ImageAt(engine::GameObject& canvas, const char* name, Vector2 pos, Vector2 size, Color c) {
    engine::GameObject& go = engine::ui::CreateUiObject(name, canvas.transform());
    Place(go, pos, size);
    auto& image = go.AddComponent<engine::ui::Image>();
    image.SetColor(c);
    return image;
}

// A camera, a light, a red cube in the middle, and UI: a green bar, a label, a half-faded panel, and two
// overlapping canvases whose sorting order decides which is on top.
void BuildScene(engine::Scene& scene) {
    // The cube stays at the origin, so a camera at z -4 sees it in the middle of the picture.
    auto& camObj = scene.CreateGameObject("Camera");
    camObj.transform().SetPosition({0, 0, -4});
    auto& cam = camObj.AddComponent<engine::Camera>();
    cam.clearFlags = engine::CameraClearFlags::SolidColor;
    // 0.1 of 255 is 25.5, hence the 26 that the pixel checks expect for the background.
    cam.backgroundColor = Color(0.1f, 0.1f, 0.1f, 1);
    auto& lightObj = scene.CreateGameObject("Sun");
    lightObj.transform().SetRotation(engine::Quaternion::Euler(30, 20, 0));
    lightObj.AddComponent<engine::Light>();
    auto& cube = scene.CreateGameObject("Cube");
    cube.transform().SetRotation(engine::Quaternion::Euler(15, 30, 0));
    cube.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Cube(1.2f));
    auto material = engine::Material::Create("Standard");
    material->SetMainColor(Color(0.95f, 0.1f, 0.1f));
    cube.AddComponent<engine::MeshRenderer>(material);

    auto& hud = Canvas(scene, "Hud", 0);
    ImageAt(hud, "Bar", {10, 10}, {60, 20}, Color(0.1f, 0.9f, 0.2f));
    auto& labelObj = engine::ui::CreateUiObject("Label", hud.transform());
    Place(labelObj, {0, 270}, {180, 40});
    auto& label = labelObj.AddComponent<engine::ui::Text>("DRILL");
    label.SetFontSize(24);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    auto& faded = engine::ui::CreateUiObject("Faded", hud.transform());
    Place(faded, {100, 10}, {60, 20});
    // The alpha sits on the group and not on the image colour, so the faded pixels show that a
    // group's alpha reaches its graphics.
    faded.AddComponent<engine::ui::CanvasGroup>().SetAlpha(0.5f);
    faded.AddComponent<engine::ui::Image>().SetColor(Color::White());

    // Made first but sorted above: red must cover blue where they overlap.
    auto& top = Canvas(scene, "Top", 5);
    // Red covers x 10 to 50 and blue x 30 to 70, both from y 60 to 100. Samples at x 20, 40 and 60
    // therefore hit red alone, the overlap and blue alone.
    ImageAt(top, "Red", {10, 60}, {40, 40}, Color::Red());
    auto& bottom = Canvas(scene, "Bottom", 0);
    ImageAt(bottom, "Blue", {30, 60}, {40, 40}, Color::Blue());
}

class DesktopBackendTest : public ::testing::Test {
  protected:
    // Runs before each test. The player keeps using the backend it is given, so the backend must
    // exist first and must outlive it.
    void SetUp() override {
        DesktopOptions options;
        options.window.mode = DisplayMode::Offscreen;
        options.window.width = kW;
        options.window.height = kH;
        std::string error;
        backend = DesktopBackend::Create(options, error);
        if (!backend) {
            // Skipping in SetUp also keeps the test body from running, so the tests can use
            // backend and player without checking them.
            GTEST_SKIP() << "no GL context can be created here: " << error;
        }
        PinLoadedLibraries();
        engine::ApplicationSettings settings;
        // Zero turns frame pacing off, so RunFrame does not wait between frames.
        settings.targetFrameRate = 0;
        player = std::make_unique<engine::Player>(*backend, settings);
        player->Scenes().RegisterScene("Test", BuildScene);
        ASSERT_NE(player->Scenes().LoadScene("Test"), nullptr);
    }
    void TearDown() override {
        // The player goes first because it still refers to the backend. After a skipped setup both
        // pointers are empty and the resets do nothing.
        player.reset();
        backend.reset();
    }
    // Image rows count from the top while UI positions count from the bottom: y 0 is row 319 of a
    // 320 pixel high image.
    static Rgba8 AtYUp(const Image& img, int x, int y) { return img.At(x, img.height - 1 - y); }
    // The event is taken by value because SDL_PushEvent wants a pointer to a changeable event; SDL
    // copies it into its queue. The call returns 1 when the event was queued, 0 when a filter
    // dropped it.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // Carries the ID of the backend's own window, as a real window event from SDL would.
    SDL_Event WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = SDL_GetWindowID(backend->Window().Sdl());
        return e;
    }

    // Declared first, so it already captures while SetUp creates the backend and is destroyed
    // after the player and the backend.
    engine::LogCapture logs;
    std::unique_ptr<DesktopBackend> backend;
    std::unique_ptr<engine::Player> player;
};

TEST_F(DesktopBackendTest, RendersTheScenesCamerasMeshesAndCanvases) {
    for (int i = 0; i < 3; ++i) {
        player->RunFrame();
    }
    EXPECT_EQ(backend->PresentedFrames(), 3u);
    EXPECT_EQ(backend->Screen().width, kW);
    Image img = backend->Renderer().ReadFrame();
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);

    Rgba8 centre = img.At(kW / 2, kH / 2);
    // Lighting changes the cube's red, so the centre is checked for a clear red dominance and not
    // for an exact colour.
    EXPECT_GT(centre.r, 100) << "the cube's red at the centre";
    EXPECT_LT(centre.g, centre.r / 3);
    Rgba8 corner = img.At(kW - 3, kH / 2);
    EXPECT_NEAR(corner.r, 26, 2) << "camera background at the edge";

    // Takes UI coordinates and allows 3 levels of rounding per channel. Alpha is not compared, so
    // the expected colours leave it at 0.
    const auto expectPx = [&](int x, int y, Rgba8 want, const char* what) {
        Rgba8 p = AtYUp(img, x, y);
        EXPECT_NEAR(p.r, want.r, 3) << what;
        EXPECT_NEAR(p.g, want.g, 3) << what;
        EXPECT_NEAR(p.b, want.b, 3) << what;
    };
    expectPx(15, 15, {26, 230, 51, 0}, "green bar");
    expectPx(65, 25, {26, 230, 51, 0}, "green bar's far corner");
    expectPx(75, 15, {26, 26, 26, 0}, "right of the bar");
    // Half of white plus half of the background: 127.5 + 12.75 is about 140.
    expectPx(130, 20, {140, 140, 140, 0}, "white at half group alpha over the background");
    expectPx(20, 80, {255, 0, 0, 0}, "red only");
    expectPx(40, 80, {255, 0, 0, 0}, "overlap: the higher sorting order wins");
    expectPx(60, 80, {0, 0, 255, 0}, "blue only");
    // Glyph shapes depend on the font, so the check counts bright pixels in the label's rectangle,
    // y 270 to 310, rather than comparing single ones.
    int lit = 0;
    for (int y = 270; y < 310; ++y) {
        for (int x = 0; x < kW; ++x) {
            lit += Brightness(AtYUp(img, x, y)) > 600 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 60) << "label strokes where its rectangle is";
    // The cube, then the UI of all three canvases: plain colour and text share one batch.
    EXPECT_EQ(backend->LastFrameStats().drawCalls, 2);
}

// A plain colour over the whole screen drawn before any other graphic (a window's dim) tints the scene
// instead of being blended over it, with the same picture; one that leaves an edge open stays a layer.
TEST_F(DesktopBackendTest, AFullScreenDimUnderTheUiTintsTheSceneWithTheSamePicture) {
    player->RunFrame();
    // The picture and triangle count without the dim are taken first, as the reference for both
    // sizes below.
    const Image plain = backend->Renderer().ReadFrame();
    const int plainTriangles = backend->LastFrameStats().triangles;
    engine::Scene& scene = *player->Scenes().GetSceneByName("Test");
    // Order -10 puts this canvas below the others, which makes the dim the first graphic drawn.
    auto& back = Canvas(scene, "Back", -10);
    const Color dim(0.05f, 0.0f, 0.2f, 0.5f);
    engine::ui::Image& veil = ImageAt(back, "Dim", {0, 0}, {kW, kH}, dim);
    // Ordinary blending at alpha 0.5, worked out on the plain picture. The background (26, 26, 26)
    // becomes 13 + 6.4, 13 + 0 and 13 + 25.5, so (19, 13, 39).
    const auto dimmed = [&](Rgba8 p) {
        return Rgba8{static_cast<std::uint8_t>(std::lround(p.r * 0.5f + 255 * dim.r * 0.5f)),
                     static_cast<std::uint8_t>(std::lround(p.g * 0.5f + 255 * dim.g * 0.5f)),
                     static_cast<std::uint8_t>(std::lround(p.b * 0.5f + 255 * dim.b * 0.5f)), 255};
    };
    const auto expectPx = [](Rgba8 got, Rgba8 want, const char* what) {
        EXPECT_NEAR(got.r, want.r, 2) << what;
        EXPECT_NEAR(got.g, want.g, 2) << what;
        EXPECT_NEAR(got.b, want.b, 2) << what;
    };
    // The second size leaves the top 4 rows uncovered, so it must be drawn as a quad of its own.
    for (const Vector2 size : {Vector2{kW, kH}, Vector2{kW, kH - 4}}) {
        Place(veil.gameObject(), {0, 0}, size);
        player->RunFrame();
        const Image img = backend->Renderer().ReadFrame();
        const bool folded = size.y == kH;
        // A tinted scene adds no geometry, while a separate layer adds the two triangles of its
        // quad. The pixel checks that follow are the same for both ways.
        EXPECT_EQ(backend->LastFrameStats().triangles, plainTriangles + (folded ? 0 : 2));
        expectPx(img.At(kW / 2, kH / 2), dimmed(plain.At(kW / 2, kH / 2)), "the cube");
        expectPx(img.At(kW - 3, kH / 2), dimmed(plain.At(kW - 3, kH / 2)), "the background");
        // The bar is on a higher canvas, so it must look as it did without the dim, which rules
        // out tinting the UI along with the scene.
        expectPx(AtYUp(img, 15, 15), AtYUp(plain, 15, 15), "the bar over the dim");
    }
}

TEST_F(DesktopBackendTest, SpritesBuiltInShapesAndGreyscaleMaterials) {
    auto coin = engine::Texture2D::Create(2, 2, "coin");
    coin->Fill(Color(1, 0.8f, 0));
    coin->Apply();
    int asked = 0;
    // The resolver captures locals by reference, so frames that may ask for a sprite have to run
    // inside this test body. Names other than the coin's get an empty sprite.
    backend->Scenes().SetSpriteResolver([&](const std::string& name) {
        ++asked;
        return name == "coin_icon" ? Sprite{coin} : Sprite{};
    });
    player->Scenes().RegisterScene("Sprites", [&](engine::Scene& scene) {
        auto& hud = Canvas(scene, "Hud", 0);
        auto& panel = ImageAt(hud, "Panel", {10, 10}, {100, 60}, Color(0.2f, 0.4f, 1));
        panel.SetSprite("builtin/rounded");
        panel.SetType(engine::ui::ImageType::Sliced);
        ImageAt(hud, "Coin", {120, 10}, {20, 20}, Color::White()).SetSprite("coin_icon");
        auto& locked = ImageAt(hud, "Locked", {120, 40}, {20, 20}, Color::Red());
        auto grey = engine::Material::Create("UI/Default");
        grey->SetFloat("_GrayscaleAmount", 1.0f);
        locked.SetMaterial(grey);
    });
    ASSERT_NE(player->Scenes().LoadScene("Sprites"), nullptr);
    player->RunFrame();
    Image img = backend->Renderer().ReadFrame();
    EXPECT_GT(asked, 0);
    // The background is sampled from this same picture, so the rounded corners can be compared
    // with it exactly.
    Rgba8 bg = img.At(kW - 2, kH - 2);
    EXPECT_EQ(AtYUp(img, 10, 10), bg) << "the rounded corner leaves the very corner empty";
    // The panel covers x 10 to 110 and y 10 to 70 with the far edges excluded, so its last pixel
    // is (109, 69).
    EXPECT_EQ(AtYUp(img, 110 - 1, 70 - 1), bg);
    Rgba8 mid = AtYUp(img, 60, 40);
    EXPECT_NEAR(mid.b, 255, 2) << "the panel's middle in its colour";
    EXPECT_NEAR(mid.r, 51, 2);
    // One row above the panel's lower edge and halfway along it. Stretching the whole shape
    // instead of slicing it would distort the rounded parts.
    Rgba8 edge = AtYUp(img, 60, 11);
    EXPECT_NEAR(edge.b, 255, 2) << "slicing keeps straight edges full: the bottom edge is not rounded away";
    Rgba8 coinPx = AtYUp(img, 130, 20);
    EXPECT_NEAR(coinPx.r, 255, 1);
    EXPECT_NEAR(coinPx.g, 204, 1);
    EXPECT_NEAR(coinPx.b, 0, 1);
    Rgba8 lockedPx = AtYUp(img, 130, 50);
    // Red and green come out equal where the image colour has 255 and 0, so the material's grey
    // amount was applied to the tinted colour.
    EXPECT_NEAR(lockedPx.r, 76, 2) << "red in full grey";
    EXPECT_NEAR(lockedPx.g, 76, 2);
}

TEST_F(DesktopBackendTest, MouseAndFingersBecomeTouchesInScreenPixels) {
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 20;
    down.button.y = 30;
    Push(down);
    player->RunFrame();
    const engine::Input& input = player->GetInput();
    ASSERT_EQ(input.TouchCount(), 1u);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0) << "the mouse is the first touch";
    EXPECT_EQ(input.GetTouch(0).phase, engine::TouchPhase::Began);
    // SDL counts y from the top and Input from the bottom, so 30 becomes 320 - 30 = 290.
    EXPECT_EQ(input.GetTouch(0).position, Vector2(20, kH - 30));
    EXPECT_TRUE(input.GetMouseButtonDown(0));

    // The release copies the press, so button and position match it. It is queued with the
    // finger's event, and both are handled in one frame.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    Push(up);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 77;
    // SDL gives finger positions as fractions of the window, y from the top: 0.5 and 0.25 become x
    // 90 and y 0.75 * 320 = 240.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    Push(finger);
    player->RunFrame();
    bool sawFinger = false;
    // The touch is searched for and not read by index, since the mouse's ending touch may still be
    // in the list this frame. ID 0 belongs to the mouse, so a finger has to get another one.
    for (std::size_t i = 0; i < input.TouchCount(); ++i) {
        const engine::Touch& t = input.GetTouch(i);
        if (t.fingerId != 0) {
            sawFinger = true;
            EXPECT_EQ(t.phase, engine::TouchPhase::Began);
            EXPECT_EQ(t.position, Vector2(kW * 0.5f, kH * 0.75f));
        }
    }
    EXPECT_TRUE(sawFinger);
    EXPECT_TRUE(input.GetMouseButtonUp(0));
}

TEST_F(DesktopBackendTest, WindowFocusMinimiseAndQuitReachTheApplication) {
    player->RunFrame();
    // Focus and minimising are separate events with separate results: the first clears IsFocused,
    // the second sets IsPaused. The second pair of events must undo both.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    player->RunFrame();
    EXPECT_FALSE(player->App().IsFocused());
    EXPECT_TRUE(player->App().IsPaused());

    Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    player->RunFrame();
    EXPECT_TRUE(player->App().IsFocused());
    EXPECT_FALSE(player->App().IsPaused());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // Run returns the number of frames it ran. The quit is already queued, so the first frame sees
    // it and is still completed; 100 is a limit in case the quit is missed.
    EXPECT_EQ(player->Run(100), 1) << "the loop stops after the frame that saw the quit";
}

// Escape and the window's close button end the loop the way a quit does (a held Escape's repeats and
// other keys do not).
TEST_F(DesktopBackendTest, EscapeAndTheCloseButtonQuit) {
    auto key = [](SDL_Keycode code, Uint8 repeat) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = code;
        e.key.repeat = repeat;
        return e;
    };
    // Both events land in one frame, and neither may ask for a quit: a wrong key, and an Escape
    // marked as a repeat.
    Push(key(SDLK_SPACE, 0));
    Push(key(SDLK_ESCAPE, 1));
    player->RunFrame();
    EXPECT_FALSE(player->App().QuitRequested());
    Push(key(SDLK_ESCAPE, 0));
    EXPECT_EQ(player->Run(100), 1) << "the loop stops after the frame that saw Escape";
}

TEST_F(DesktopBackendTest, ClosingTheWindowQuits) {
    // Only the window event is pushed, with no SDL_QUIT after it, so the backend has to turn the
    // close request into a quit itself.
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(player->Run(100), 1);
}

TEST_F(DesktopBackendTest, TargetFrameRateSpacesFramesOut) {
    // A lower bound only: frames may come later on a busy machine, never earlier than the rate allows.
    backend->BeginFrame(50);
    const double start = backend->Now();
    for (int i = 0; i < 10; ++i) {
        backend->BeginFrame(50);
    }
    EXPECT_GE(backend->Now() - start, 9 * 0.02);  // the first wait may be cut short by the setup before it
    const double unpaced = backend->Now();
    for (int i = 0; i < 10; ++i) {
        backend->BeginFrame(0);
    }
    // Ten unpaced calls together must take less than a single paced frame.
    EXPECT_LT(backend->Now() - unpaced, 0.02) << "a target of 0 runs as fast as it can";
}

TEST_F(DesktopBackendTest, ScreenshotWritesTheLastFrame) {
    // The process ID keeps test processes that run at the same time from writing to the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("drill_backend_" + std::to_string(::getpid()) + ".png");
    std::string error;
    // Before the first frame there is nothing to save, so the call must return false and give the
    // reason in error.
    EXPECT_FALSE(backend->SaveScreenshot(path.string(), error));
    EXPECT_NE(error.find("no frame was rendered yet"), std::string::npos) << error;

    player->RunFrame();
    ASSERT_TRUE(backend->SaveScreenshot(path.string(), error)) << error;
    Image shot;
    ASSERT_TRUE(ReadPng(path.string(), shot, error)) << error;
    std::filesystem::remove(path);
    // PNG is lossless and no frame ran since the screenshot, so the pixels must match exactly.
    EXPECT_EQ(shot.pixels, backend->Renderer().ReadFrame().pixels);
    EXPECT_TRUE(logs.Contains("screenshot written: " + path.string(), engine::LogLevel::Info));
}

// Counts the clicks that the UI delivers to the object it is attached to.
struct ClickCounter : engine::Component, engine::ui::IPointerClickHandler {
    int clicks = 0;
    void OnPointerClick(engine::ui::PointerEventData&) override { ++clicks; }
};

// A scripted player drives a window as it drives a headless run: the Player's queue is drained after
// SDL's own events, into the same Input the UI reads.
TEST_F(DesktopBackendTest, ScriptedInputReachesTheUiAfterTheWindowsOwnEvents) {
    // A local of the test, so it is destroyed before TearDown releases the player it refers to.
    engine::ui::EventSystem events(*player);
    engine::Scene& scene = *player->Scenes().GetActiveScene();
    // The button covers x 20 to 80 and y 40 to 100, so the scripted clicks at (50, 70) hit its
    // centre.
    auto& button = ImageAt(Canvas(scene, "Buttons", 5), "Button", {20, 40}, {60, 60}, Color::White())
                       .gameObject()
                       .AddComponent<ClickCounter>();
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = SDL_GetWindowID(backend->Window().Sdl());
    motion.motion.x = 150;
    motion.motion.y = 10;
    Push(motion);
    player->RunFrame();
    ASSERT_NE(player->GetInput().MousePosition(), (Vector2{50, 70}));
    ASSERT_NE(player->GetInput().MousePosition(), Vector2{}) << "the window's own mouse reaches Input";
    // A second window motion in the same frame as the scripted press. If the window's events were
    // handled last, the pointer would end up there and not on the button.
    motion.motion.x = 160;
    Push(motion);
    engine::InputQueue& scripted = player->ScriptedInput();
    scripted.QueueMouseButton(0, true, {50, 70});
    // Puts the release into the following frame. The press can then be observed alone, and the
    // click is counted after the second frame.
    scripted.QueueNextFrame();
    scripted.QueueMouseButton(0, false, {50, 70});

    player->RunFrame();
    EXPECT_EQ(player->GetInput().MousePosition(), (Vector2{50, 70})) << "scripted input comes last";
    EXPECT_TRUE(player->GetInput().GetMouseButtonDown(0));
    player->RunFrame();
    EXPECT_EQ(button.clicks, 1);
}

// Off-screen runs record URLs without starting an opener; a URL that is not http, https or mailto is
// refused (a file or custom scheme could reach the desktop's other handlers), and no log line carries the
// URL itself, which may hold the player's details.
TEST_F(DesktopBackendTest, OpensOnlyWebAndMailUrlsAndNeverLogsThem) {
    // Each URL carries the word "secret", so a single search finds a leak in a log line. The
    // refused cases also include an https URL with a line break and a text that starts like a
    // command line option.
    struct Case {
        const char* url;
        bool refused;
    };
    const Case cases[] = {
        {"https://drillrun.example/privacy?id=secret-1", false},
        {"mailto:help@drill.example?subject=Drill%20Run&body=secret-2", false},
        {"file:///etc/passwd?secret-3", true},
        {"javascript:secret-4", true},
        {"https://drillrun.example/\nsecret-5", true},
        {"--help secret-6", true},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or an earlier refusal would count for a later URL.
        logs.Clear();
        player->App().OpenURL(c.url);
        // Refused URLs are recorded as well: the list holds what was asked for, not what was
        // opened.
        EXPECT_EQ(backend->OpenedUrls().back(), c.url);
        EXPECT_EQ(logs.Contains("refusing to open", engine::LogLevel::Error), c.refused) << c.url;
        for (const engine::LogLine& line : logs.Lines()) {
            EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
        }
    }
}

TEST_F(DesktopBackendTest, ReachabilityCanBeForcedOffAndTheWallClockMoved) {
    // Forcing it makes the answer the same whether or not the test machine has a network.
    backend->SetForcedOffline(true);
    EXPECT_EQ(player->App().InternetReachability(), engine::NetworkReachability::NotReachable);
    const auto start = std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
    backend->SetUtcStart(start);
    const auto now = player->App().UtcNow();
    // The moved clock keeps running from its new start, so a little time may have passed. The 5
    // seconds leave room for a slow machine and still rule out the real date.
    EXPECT_GE(now, start);
    EXPECT_LT(now - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace platform::desktop::testing
