/*
 * Reads the back buffer as tightly packed RGB, flips it in memory and hands it to stb_image_write
 * as a PNG.
 */
#include "desktop/screenshot.h"

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb_image_write.h>

#include <cstring>
#include <vector>

namespace kerb::desktop {

bool SaveBackBuffer(const std::string& path, int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "the window has no picture to save (minimised or 0 pixels)";
        return false;
    }
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    // The default alignment of 4 would pad rows: 5 pixels take 15 bytes but would be written 16
    // apart, past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows run bottom to top, a PNG's top to bottom.
    size_t row = size_t(width) * 3;
    std::vector<unsigned char> line(row);
    // Swaps rows from both ends inwards; with height 5, rows 0 and 4 then 1 and 3 change places,
    // and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        unsigned char* a = pixels.data() + size_t(y) * row;
        unsigned char* b = pixels.data() + size_t(height - 1 - y) * row;
        std::memcpy(line.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, line.data(), row);
    }
    if (!stbi_write_png(path.c_str(), width, height, 3, pixels.data(), int(row))) {
        if (error) *error = fmt::format("{}: cannot write the picture", path);
        return false;
    }
    return true;
}

}  // namespace kerb::desktop
