/*
 * Reads and writes PNG files through the stb single-header libraries, whose code is compiled into
 * this source with static linkage. Pixels are 4-byte RGBA in tightly packed rows both ways, and
 * failures come back as false with a message naming the path.
 */
#include <platform/desktop/image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstring>

namespace platform::desktop {

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    // The encoder gets only a pointer and reads width * height pixels, so a shorter buffer would
    // be overrun.
    if (image.Empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        error = "cannot write " + path + ": the image is empty or its pixel count does not match its size";
        return false;
    }
    // stb writes through fopen and only reports failure, so the reason comes from errno.
    errno = 0;
    if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) ==
        0) {
        error = "cannot write " + path + ": " + (errno != 0 ? std::strerror(errno) : "PNG encoding failed");
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, Image& image, std::string& error) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB files to RGBA; channels receives the
    // file's own count and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr) {
        error = "cannot read " + path + ": " + stbi_failure_reason();
        return false;
    }
    // Reached only after a successful decode, so a failed read leaves the caller's image as it
    // was.
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * h);
    std::memcpy(image.pixels.data(), data, image.pixels.size() * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace platform::desktop
