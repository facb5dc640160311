#pragma once
// Pictures of the frame being drawn: read from the back buffer before the swap, so the
// file shows exactly what the window shows next.
#include <string>

namespace kerb::desktop {

// Writes the current back buffer (width x height pixels) as a PNG; false with the reason.
bool SaveBackBuffer(const std::string& path, int width, int height, std::string* error);

}  // namespace kerb::desktop
