#pragma once
// A display-less GL context and renderer for tests; skips (with the reason) when none can be made.

#include <gtest/gtest.h>
#include <platform/desktop/gl_renderer.h>
#include <platform/desktop/gl_window.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::desktop::testing {

// Keeps every module mapped now (the GL driver, the GL and EGL dispatch libraries SDL opened) mapped for
// the life of the process. Mesa keeps a few allocations in driver globals until exit, and SDL closes the
// GL libraries when its video subsystem stops; once a module is unmapped LeakSanitizer either reports
// its blocks as leaks it cannot even name, or crashes walking thread-local storage the module owned.
// Pinned, the blocks stay reachable and the sanitizer keeps watching our own code.
void PinLoadedLibraries();

class GlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowOptions options;
        options.mode = DisplayMode::Offscreen;
        options.width = kWidth;
        options.height = kHeight;
        std::string error;
        window = GlWindow::Create(options, error);
        if (!window) {
            GTEST_SKIP() << "no GL context can be created here: " << error;
        }
        PinLoadedLibraries();
        renderer = GlRenderer::Create(window->IsGles(), error);
        ASSERT_NE(renderer, nullptr) << error;
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 200;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
};

// A unit cube around the origin, 24 vertices with face normals, one colour per vertex.
struct CubeMesh {
    std::vector<engine::Vector3> positions;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> uvs;
    std::vector<engine::Color> colors;
    std::vector<std::uint32_t> indices;

    explicit CubeMesh(engine::Color color = engine::Color::White()) {
        using engine::Vector3;
        const Vector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const Vector3& n : axes) {
            Vector3 u = std::abs(n.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
            Vector3 v = Vector3::Cross(n, u);
            auto base = static_cast<std::uint32_t>(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                positions.push_back(n * 0.5f + u * (c[0] * 0.5f) + v * (c[1] * 0.5f));
                normals.push_back(n);
                uvs.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
                colors.push_back(color);
            }
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) {
                indices.push_back(base + i);
            }
        }
    }
    MeshView View(std::uint64_t id = 1, std::uint32_t version = 0) const {
        return {id, version, positions, normals, uvs, colors, indices, {}};
    }
};

inline int Brightness(Rgba8 p) {
    return p.r + p.g + p.b;
}

}  // namespace platform::desktop::testing
