#pragma once
// A TrueType font baked into one glyph atlas (Latin-1), for the HUD's text. A font file
// that cannot be read gives a plain built-in font instead, with a warning.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace kerb::desktop {

inline constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

class FontAtlas {
  public:
    static constexpr int kSize = 1024;     // atlas pixels a side
    static constexpr float kBakedPx = 48;  // glyphs are baked this high and scaled

    struct Quad {
        Vec2 min, max;      // pixels at kBakedPx, y down from the baseline
        Vec2 uvMin, uvMax;  // in the atlas
    };

    // Reads the font; on failure builds the plain font and returns false.
    bool Load(const std::string& path);
    bool fallback() const { return fallback_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // one byte a pixel

    // Lays out a line at `px` pixels high; calls emit for each glyph with its quad (in
    // pixels from the pen's start, y up) and returns the line's width.
    template <class F>
    float Layout(std::string_view utf8, float px, F&& emit) const;
    float Width(std::string_view utf8, float px) const {
        return Layout(utf8, px, [](const Quad&) {});
    }

  private:
    struct Glyph {
        Quad quad;
        float advance = 0;
    };
    const Glyph& Get(uint32_t codepoint) const;
    void BuildFallback();

    std::vector<uint8_t> pixels_;
    std::vector<Glyph> glyphs_;  // codepoints 32..255
    bool fallback_ = false;
};

// The next codepoint of a UTF-8 text; malformed bytes read as '?'.
uint32_t NextCodepoint(std::string_view s, size_t& i);

template <class F>
float FontAtlas::Layout(std::string_view s, float px, F&& emit) const {
    float scale = px / kBakedPx, x = 0;
    for (size_t i = 0; i < s.size();) {
        const Glyph& g = Get(NextCodepoint(s, i));
        Quad q = g.quad;
        // Baked y runs down from the baseline; the HUD's runs up.
        Quad out{{x + q.min.x * scale, -q.max.y * scale},
                 {x + q.max.x * scale, -q.min.y * scale},
                 q.uvMin,
                 q.uvMax};
        if (q.max.x > q.min.x) emit(out);
        x += g.advance * scale;
    }
    return x;
}

}  // namespace kerb::desktop
