/*
 * Fills one square greyscale atlas with the glyphs for codepoints 32 to 255 and records where each
 * lies and how far it moves the pen. Load bakes them from a TrueType file, or hands over to
 * BuildFallback, which fills the same arrays from stb_easy_font, so Layout works alike for both.
 * Load must run before any text is laid out, since glyphs_ is empty until then.
 */
#include "desktop/font_atlas.h"

#include <fmt/format.h>

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#define STB_EASY_FONT_IMPLEMENTATION
#include <stb_easy_font.h>

#include "engine/core/log.h"

namespace kerb::desktop {

// Needs i < s.size(). It consumes at least one byte, even on bad input, so a loop over the text
// ends.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    auto b = uint8_t(s[i++]);
    if (b < 0x80) return b;
    int more = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return '?';
    // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. For C3
    // A9 that gives 3, then (3 << 6) | 0x29 = 233.
    uint32_t c = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        // The offending byte is left unread, so it begins the next codepoint: C3 41 reads as '?'
        // and then 'A'.
        if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return '?';
        c = (c << 6) | (uint8_t(s[i++]) & 0x3F);
    }
    return c;
}

const FontAtlas::Glyph& FontAtlas::Get(uint32_t c) const {
    if (c < 32 || c > 255) c = '?';
    return glyphs_[c - 32];
}

bool FontAtlas::Load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(f)), {});
    stbtt_fontinfo info;
    if (ttf.empty() ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        Log::Warning(fmt::format("Font {} cannot be read: the HUD uses a plain font", path));
        BuildFallback();
        return false;
    }
    pixels_.assign(size_t(kSize) * kSize, 0);
    stbtt_pack_context pack;
    stbtt_packedchar chars[224];
    bool ok = stbtt_PackBegin(&pack, pixels_.data(), kSize, kSize, 0, 2, nullptr);
    if (ok) {
        stbtt_PackSetOversampling(&pack, 2, 2);
        ok = stbtt_PackFontRange(&pack, ttf.data(), 0, kBakedPx, 32, 224, chars);
        stbtt_PackEnd(&pack);
    }
    if (!ok) {
        Log::Warning(
            fmt::format("Font {} does not fit its atlas: the HUD uses a plain font", path));
        BuildFallback();
        return false;
    }
    glyphs_.resize(224);
    for (int i = 0; i < 224; ++i) {
        float x = 0, y = 0;
        stbtt_aligned_quad q;
        // The pen starts at 0, so x holds the glyph's advance after the call. The last argument
        // leaves positions unrounded, as the quads are scaled later.
        stbtt_GetPackedQuad(chars, kSize, kSize, i, &x, &y, &q, 0);
        glyphs_[size_t(i)] = {{{q.x0, q.y0}, {q.x1, q.y1}, {q.s0, q.t0}, {q.s1, q.t1}}, x};
    }
    fallback_ = false;
    return true;
}

void FontAtlas::BuildFallback() {
    // stb_easy_font draws each character as a few boxes; each is drawn into its own cell.
    fallback_ = true;
    pixels_.assign(size_t(kSize) * kSize, 0);
    glyphs_.assign(224, {});
    // 16 cells fit in a row, so 224 glyphs take 14 rows, 896 of the 1024 pixels.
    constexpr int kCell = 64, kScale = 4, kPerRow = kSize / kCell;
    static float buffer[4 * 4 * 64];
    for (int i = 0; i < 224; ++i) {
        int c = 32 + i;
        if (c > 126) c = '?';
        char text[2] = {char(c), 0};
        int quads = stb_easy_font_print(0, 0, text, nullptr, buffer, sizeof buffer);
        int cx = (i % kPerRow) * kCell, cy = (i / kPerRow) * kCell;
        for (int q = 0; q < quads; ++q) {
            // Vertices 0 and 2 are opposite corners of the box, hence the offsets 0 and 8.
            float* v = buffer + q * 16;  // four vertices of x, y, z, colour
            int x0 = int(v[0]) * kScale, y0 = int(v[1]) * kScale;
            int x1 = int(v[8]) * kScale, y1 = int(v[9]) * kScale;
            for (int y = y0; y < y1 && y < kCell; ++y)
                for (int x = x0; x < x1 && x < kCell; ++x)
                    pixels_[size_t(cy + y) * kSize + size_t(cx + x)] = 255;
        }
        float w = float(stb_easy_font_width(text) * kScale);
        // Easy-font letters stand about 7 units above their baseline, 12 in all.
        float s = kBakedPx / (12.0f * kScale);
        // With these constants s is 1, so the quad runs from 28 pixels above the baseline to 20
        // below it, 48 in all.
        glyphs_[size_t(i)] = {{{0, -7.0f * kScale * s},
                               {w * s, 5.0f * kScale * s},
                               {float(cx) / kSize, float(cy) / kSize},
                               {float(cx + w) / kSize, float(cy + 12 * kScale) / kSize}},
                              w * s + 2};
    }
}

}  // namespace kerb::desktop
