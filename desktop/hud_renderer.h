#pragma once
// Draws the scene's UI widgets over the 3D view: images as their sprites' shapes, buttons
// and toggles that look like them, texts in a TrueType font; batched into a few draws per
// frame (texts and shapes have shaders of their own, so that a shape's pixel never pays for
// the font's texture). Widgets are placed on the 720-pixel-high canvas and scaled to the
// window.
// Needs a current OpenGL 3.3 core context.
#include <string>
#include <vector>

#include "desktop/font_atlas.h"
#include "desktop/overlap_batcher.h"
#include "engine/core/math.h"
#include "engine/ui/ui_layout.h"

namespace kerb {
class World;
class SceneObject;
class Sprite;
struct SpriteShape;
}  // namespace kerb

namespace kerb::desktop {

class HudRenderer {
  public:
    HudRenderer() = default;
    ~HudRenderer();
    HudRenderer(const HudRenderer&) = delete;
    HudRenderer& operator=(const HudRenderer&) = delete;

    // Compiles the shader and uploads the font (kDefaultFont unless given); false with a
    // message in `error` when the context cannot.
    bool Init(std::string& error, const std::string& fontPath = kDefaultFont);
    const FontAtlas& font() const { return font_; }

    // The widgets of the world, for a window of that many pixels (the viewport is set).
    void Draw(World& world, Vec2 windowPixels);
    // A panel of lines over everything (help, errors, the frame time), at the top left, its
    // text kPanelTextPx high; a line "KEYS  what they do" is set in two columns.
    static constexpr float kPanelTextPx = 18;
    void DrawPanel(const std::vector<std::string>& lines, Color text, Vec2 windowPixels);
    // The keyboard's and pad's focus: an outline round that canvas box.
    void DrawFocus(UiRect canvasBox, Vec2 windowPixels);
    // Draw calls of the last Draw or DrawPanel.
    int drawCalls() const { return drawCalls_; }

  private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float br, bg, bb, ba;
        float hw, hh, radius, border;
        float kind, fill;
    };
    enum Kind { kText = 0, kBox = 1, kCircle = 2, kRing = 3, kArrow = 4 };
    struct Shape {
        UiRect rect;
        Color color, border{0, 0, 0, 0};
        float radius = 0, borderWidth = 0, fill = 1, angle = 0;  // angle: degrees about z
        Kind kind = kBox;
    };
    enum Pass { kTextPass = 0, kShapePass = 1 };
    void Widget(SceneObject& o, Vec2 canvas);
    void AddShape(const Shape& s);
    void SetSpriteShape(Shape& s, const SpriteShape& shape, float alpha);
    void AddSpriteParts(const Sprite& sprite, const Shape& image);
    void AddText(const std::string& text, UiRect rect, float px, Color c);
    // Puts the quads' vertices into the batch the batcher picks for them.
    void Put(Pass pass, const std::vector<Vertex>& quads);
    void Clear();
    void Flush(Vec2 canvas, Vec2 windowPixels);

    FontAtlas font_;
    unsigned programs_[2] = {0, 0};
    int canvasLocs_[2] = {-1, -1};
    unsigned vao_ = 0, vbo_ = 0, atlas_ = 0;
    OverlapBatcher batcher_;
    std::vector<std::vector<Vertex>> batches_;  // by the batcher's index
    std::vector<Vertex> quads_, vertices_;
    int drawCalls_ = 0;
};

}  // namespace kerb::desktop
