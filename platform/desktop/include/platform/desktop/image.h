#pragma once
// An RGBA8 picture in memory, rows top to bottom (as PNG files and people read them), and PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::desktop {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

// Ownership: a plain value that owns its pixels.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;  // width × height, row 0 is the top

    bool Empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    // Out-of-range reads give transparent black.
    Rgba8 At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return {};
        }
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Writes the image as a PNG (the folder must exist). False with `error` naming the file and the reason.
bool WritePng(const std::string& path, const Image& image, std::string& error);
// Reads any PNG into RGBA8. False with `error` naming the file and the reason.
bool ReadPng(const std::string& path, Image& image, std::string& error);

}  // namespace platform::desktop
