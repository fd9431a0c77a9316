/*
 * Checks how textures store pixels, how render targets gain and lose them, and how Blit moves
 * them. Colours go in as floats and are kept as bytes, so the tests read back both forms. Blit
 * scales the source into the target itself, hands the work to a registered handler, or returns
 * false when a material is given and no handler is set. History and handler are static, so the
 * Blit test clears the one first and unregisters the other. Pixels may also come from a callback
 * that runs at the first read.
 */
#include <engine/log.h>
#include <engine/render/graphics.h>
#include <engine/render/texture.h>

#include <cmath>

#include <gtest/gtest.h>

namespace {

using engine::Color;
using engine::Color32;

TEST(Texture2D, PixelsRoundTripAsBytesWithEdgeRules) {
    auto t = engine::Texture2D::Create(4, 3, "generated");
    EXPECT_EQ(t->Width(), 4);
    EXPECT_EQ(t->Height(), 3);
    EXPECT_EQ(t->GetPixel(2, 1), Color::White());  // starts opaque white

    t->SetPixel(1, 2, Color(0.5f, 0.25f, 1.0f, 0.0f));
    // 0.5 * 255 = 127.5 is rounded up to 128 and 0.25 * 255 = 63.75 to 64, so GetPixel returns
    // 64/255 and not the 0.25 that was written.
    EXPECT_EQ(t->GetPixel32(1, 2), (Color32{128, 64, 255, 0}));
    EXPECT_NEAR(t->GetPixel(1, 2).g, 64.0f / 255.0f, 1e-6f);
    EXPECT_EQ(t->Pixels32()[2 * 4 + 1], (Color32{128, 64, 255, 0}));  // rows bottom to top

    t->SetPixel(-1, 0, Color::Black());  // writes outside are ignored
    t->SetPixel(4, 0, Color::Black());
    EXPECT_EQ(t->GetPixel(0, 0), Color::White());
    EXPECT_EQ(t->GetPixel32(9, 9), t->GetPixel32(3, 2));  // reads clamp to the edge

    std::uint32_t before = t->Version();
    t->Fill(Color(2.0f, -1.0f, std::nanf(""), 0.5f));
    t->Apply();
    EXPECT_GT(t->Version(), before);
    EXPECT_EQ(t->GetPixel32(0, 0), (Color32{255, 0, 0, 128}));  // clamped, NaN to 0
}

TEST(Texture2D, BadSizesAndPixelCountsAreRefusedWithErrors) {
    engine::LogCapture capture;
    // The width falls back to 0, which leaves a texture without pixels, so a read has no edge to
    // clamp to.
    engine::Texture2D negative(-5, 3);
    EXPECT_EQ(negative.Width(), 0);
    EXPECT_TRUE(capture.Contains("width -5", engine::LogLevel::Error));
    EXPECT_EQ(negative.GetPixel(0, 0), Color(0, 0, 0, 1));  // no pixels: a default read, no crash

    engine::Texture2D huge(3, 1 << 20);
    EXPECT_EQ(huge.Height(), engine::kMaxTextureSize);

    auto t = engine::Texture2D::Create(2, 2, "lut");
    EXPECT_FALSE(t->SetPixels32(std::vector<Color32>(3)));
    EXPECT_TRUE(capture.Contains("'lut'", engine::LogLevel::Error));
    EXPECT_TRUE(t->SetPixels32(std::vector<Color32>(4, Color32{1, 2, 3, 4})));
    EXPECT_EQ(t->GetPixel32(1, 1), (Color32{1, 2, 3, 4}));

    t->Reinitialize(3, 1);
    EXPECT_EQ(t->Pixels32().size(), 3u);
    EXPECT_NE(engine::Texture2D(1, 1).Id(), engine::Texture2D(1, 1).Id());
}

TEST(RenderTexture, ClearFillsTheColourBufferAndReleaseDropsIt) {
    auto rt = engine::RenderTexture::Create(8, 8, 0, "stamps");
    // Making the object doesn't make its buffer; the Clear below does.
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(rt->DepthBits(), 0);
    rt->Clear(Color(0, 0, 1, 1));
    EXPECT_TRUE(rt->IsCreated());
    EXPECT_EQ(rt->GetPixel(7, 7), Color::Blue());
    rt->SetPixel(3, 4, Color::Red());
    EXPECT_EQ(rt->GetPixel(3, 4), Color::Red());

    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_EQ(rt->GetPixel(3, 4), Color::Clear());
    rt->Create();
    EXPECT_EQ(rt->GetPixel(3, 4), Color::Clear());  // contents were discarded
}

}  // namespace

namespace {

TEST(Graphics, BlitCopiesRecordsAndDefersToABackend) {
    engine::Graphics::ClearHistory();
    auto source = engine::Texture2D::Create(2, 2, "stamp");
    source->SetPixel(0, 0, Color::Red());
    source->SetPixel(1, 1, Color::Green());
    auto target = engine::RenderTexture::Create(4, 4, 0);

    EXPECT_TRUE(engine::Graphics::Blit(source, target));
    // Target pixel (1, 1) maps to source (0, 0), (3, 2) to source (1, 1), and (2, 0) to source (1,
    // 0), which still has the white of a new texture.
    EXPECT_EQ(target->GetPixel(1, 1), Color::Red());  // each source pixel covers a 2x2 block
    EXPECT_EQ(target->GetPixel(3, 2), Color::Green());
    EXPECT_EQ(target->GetPixel(2, 0), Color::White());

    // Through a material only a shader can draw: pixels stay, the call and its values are kept.
    target->Clear(Color::Black());
    engine::Material stamp("Hidden/BlitTexture");
    stamp.SetVector("_Texture_ST", {0, 0, 1, 0.5f});
    EXPECT_FALSE(engine::Graphics::Blit(source, target, &stamp));
    // Changing the material after the call shows that the record holds its own copy: the value
    // read from it below must still be the one from the time of the Blit.
    stamp.SetVector("_Texture_ST", {9, 9, 9, 9});
    EXPECT_EQ(target->GetPixel(1, 1), Color::Black());
    const auto& last = engine::Graphics::History().back();
    ASSERT_TRUE(last.material.has_value());
    EXPECT_EQ(last.material->GetVector("_Texture_ST"), engine::Vector4(0, 0, 1, 0.5f));
    EXPECT_EQ(last.target, target);

    int handled = 0;
    // The handler captures a local by reference and is kept in static state, so it has to be
    // removed before the test returns. Its true result becomes the return value of Blit.
    engine::Graphics::SetBlitHandler([&](const engine::BlitRecord& r) {
        ++handled;
        r.target->Clear(Color::Blue());
        return true;
    });
    EXPECT_TRUE(engine::Graphics::Blit(source, target, &stamp));
    engine::Graphics::SetBlitHandler(nullptr);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(target->GetPixel(0, 0), Color::Blue());

    engine::LogCapture capture;
    EXPECT_FALSE(engine::Graphics::Blit(source, nullptr));
    EXPECT_TRUE(capture.Contains("no target", engine::LogLevel::Error));

    // These are five blits more than the limit, so older records must be dropped for the size to
    // stay at kHistory.
    for (std::size_t i = 0; i < engine::Graphics::kHistory + 5; ++i) {
        engine::Graphics::Blit(source, target);
    }
    EXPECT_EQ(engine::Graphics::History().size(), engine::Graphics::kHistory);
}

}  // namespace

namespace {

// Generated textures are made when first read, once; until then only their description exists.
TEST(Texture2D, DeferredPixelsAreMadeOnceOnFirstRead) {
    auto texture = engine::Texture2D::Create(4, 4, "Deferred");
    int made = 0;
    texture->SetPixelSource([&made](engine::Texture2D& target) {
        ++made;
        target.Reinitialize(2, 3);
        target.Fill(engine::Color::Red());
    });
    EXPECT_TRUE(texture->PixelsPending());
    EXPECT_EQ(made, 0);
    // Asking for the pixels runs the source, which replaces the 4 by 4 size with 2 by 3, hence 6
    // pixels. The GetPixel32 after it must not run the source again, or made would be 2.
    EXPECT_EQ(texture->Pixels32().size(), 6u);  // the source may resize
    EXPECT_EQ(texture->GetPixel32(1, 2), engine::Color32::FromColor(engine::Color::Red()));
    EXPECT_EQ(made, 1);
    EXPECT_FALSE(texture->PixelsPending());

    auto replaced = engine::Texture2D::Create(4, 4, "Replaced");
    replaced->SetPixelSource([&made](engine::Texture2D&) { ++made; });
    replaced->Reinitialize(8, 8);  // new contents win over the pending ones
    EXPECT_EQ(replaced->Pixels32().size(), 64u);
    // Still 1 from the first texture; a call of the dropped source would make it 2.
    EXPECT_EQ(made, 1);
}

}  // namespace
