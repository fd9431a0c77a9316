/*
 * Checks that a PNG written and read back keeps its size, pixels and row order, and that failed
 * reads and writes name the file. Each test works in its own fresh folder, deleted afterwards.
 */
#include <gtest/gtest.h>
#include <platform/desktop/image.h>

#include <filesystem>
#include <fstream>

namespace platform::desktop {
namespace {

class PngTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("drill_png_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string PathOf(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(PngTest, RoundTripKeepsEveryPixelAndTheRowOrder) {
    Image img;
    img.width = 5;
    img.height = 3;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            // Red follows x, green follows y and alpha falls with x, so a flip, a channel swap or
            // lost alpha changes the data: pixel (4, 2) is {200, 200, 7, 251}.
            img.pixels.push_back({static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100),
                                  static_cast<std::uint8_t>(7), static_cast<std::uint8_t>(255 - x)});
        }
    }
    std::string error;
    ASSERT_TRUE(WritePng(PathOf("a.png"), img, error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(PathOf("a.png"), back, error)) << error;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, img.pixels);
    EXPECT_EQ(back.At(4, 2), (Rgba8{200, 200, 7, 251}));
    EXPECT_EQ(back.At(5, 0), Rgba8{}) << "reads outside the picture give transparent black";
}

TEST_F(PngTest, FailuresNameTheFileAndTheReason) {
    std::string error;
    Image empty;
    EXPECT_FALSE(WritePng(PathOf("empty.png"), empty, error));
    EXPECT_NE(error.find("empty.png"), std::string::npos) << error;

    Image one{1, 1, {{1, 2, 3, 4}}};
    // The writer does not create missing parent folders; it reports the system's reason along with
    // the full path.
    const std::string noFolder = PathOf("no/such/folder/shot.png");
    EXPECT_FALSE(WritePng(noFolder, one, error));
    EXPECT_NE(error.find(noFolder), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;

    // The file exists but holds no PNG data, so this failure comes from decoding, unlike the
    // missing file below.
    std::ofstream(PathOf("text.png")) << "not a picture";
    Image out;
    EXPECT_FALSE(ReadPng(PathOf("text.png"), out, error));
    EXPECT_NE(error.find("text.png"), std::string::npos) << error;
    EXPECT_FALSE(ReadPng(PathOf("missing.png"), out, error));
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
}

}  // namespace
}  // namespace platform::desktop
