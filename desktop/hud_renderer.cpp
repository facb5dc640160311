/*
 * Turns the world's widgets, a focus outline or a panel of text into textured or shaded quads and
 * draws them with two shader programs. Init must succeed first; after that Draw, DrawPanel and
 * DrawFocus each run on their own: Clear, add shapes and texts, Flush. AddShape and AddText build
 * six vertices a quad in the scratch list quads_, and Put copies them into the batch that the
 * batcher picks from the pass and the bounding box. Flush joins the batches into one buffer and
 * draws them in batch order. Positions are in canvas units with y up, and the shader and viewport
 * scale them to the window.
 */
#include "desktop/hud_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "desktop/gl_program.h"
#include "engine/core/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace kerb::desktop {

namespace {

// Both passes share this layout, but aLocal differs: the offset from the centre for shapes, the
// atlas coordinate for text. The canvas maps to clip space without a flip, so on a 720-high canvas
// y 0 gives -1, 360 gives 0 and 720 gives 1. There is no version line here because Init puts it in
// front.
const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aBorder;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec2 aKindFill;
uniform vec2 uCanvas;
out vec2 vLocal;
out vec4 vColor, vBorder, vParams;
out vec2 vKindFill;
void main() {
    vLocal = aLocal; vColor = aColor; vBorder = aBorder; vParams = aParams; vKindFill = aKindFill;
    gl_Position = vec4(aPos / uCanvas * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes are signed distances in canvas pixels from the box's centre, so that every edge
// is smooth at any window size. Texts are the other variant (TEXT 1).
const char* kFragmentShader = R"(
in vec2 vLocal;
in vec4 vColor, vBorder, vParams;
in vec2 vKindFill;
uniform sampler2D uAtlas;
out vec4 frag;
float box(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
#if TEXT
    frag = vec4(vColor.rgb, vColor.a * texture(uAtlas, vLocal).r);
#else
    int kind = int(vKindFill.x + 0.5);
    vec2 p = vLocal, h = vParams.xy;
    float r = vParams.z, bw = vParams.w, m = min(h.x, h.y), d;
    if (kind == 1) {
        d = box(p, h, min(r, m));
    } else if (kind == 2) {
        d = length(p) - m;
    } else if (kind == 3) {
        float t = bw > 0.0 ? bw : m * 0.18;
        d = abs(length(p) - (m - t * 0.5)) - t * 0.5;
    } else {
        vec2 q = p / h;
        float head = max(abs(q.x) + q.y - 1.0, -q.y);
        float shaft = max(abs(q.x) - 0.35, max(q.y, -q.y - 1.0));
        d = min(head, shaft) * m;
    }
    if (vKindFill.y < 1.0 && p.x > -h.x + 2.0 * h.x * vKindFill.y) discard;
    vec4 c = vColor;
    if (kind != 3 && bw > 0.0) c = mix(c, vBorder, clamp(d + bw + 0.5, 0.0, 1.0));
    frag = vec4(c.rgb, c.a * clamp(0.5 - d, 0.0, 1.0));
#endif
}
)";

Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
Color Faded(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

// The look of a button or toggle that has no picture of its own.
constexpr Color kButtonFill{0.13f, 0.30f, 0.62f, 0.95f};
constexpr Color kButtonEdge{0.72f, 0.84f, 1.0f, 1.0f};
constexpr Color kDisabledFill{0.35f, 0.37f, 0.40f, 0.9f};
constexpr Color kToggleOn{0.20f, 0.80f, 0.35f, 1.0f};

}  // namespace

// Needs the GL context still current. Names still zero are skipped, so an object whose Init
// stopped early can be destroyed too.
HudRenderer::~HudRenderer() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (atlas_) glDeleteTextures(1, &atlas_);
    for (unsigned p : programs_)
        if (p) glDeleteProgram(p);
}

// Returns at the first program that fails to build, before the buffers and the atlas exist, so
// nothing may be drawn after a false result.
bool HudRenderer::Init(std::string& error, const std::string& fontPath) {
    for (Pass pass : {kTextPass, kShapePass}) {
        // GLSL wants the version line before everything else, so it goes in this header, and TEXT
        // then selects the branch of the fragment shader.
        std::string header = pass == kTextPass ? "#version 330 core\n#define TEXT 1\n"
                                               : "#version 330 core\n#define TEXT 0\n";
        unsigned& p = programs_[pass];
        p = BuildProgram("the HUD shader", header, kVertexShader, kFragmentShader, &error);
        if (!p) return false;
        canvasLocs_[pass] = glGetUniformLocation(p, "uCanvas");
    }

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // The vertex array records, for each attribute, the buffer bound when its pointer is set, so
    // vbo_ must be bound before the attrib calls. Flush refills this same buffer, which keeps the
    // recorded pointers valid.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    auto attrib = [](int loc, int n, size_t offset) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offset));
    };
    // Each call names the first field of a group and reads the floats that follow it, so the order
    // of fields in Vertex must match: hw, for example, brings hh, radius and border along as
    // aParams.
    attrib(0, 2, offsetof(Vertex, x));
    attrib(1, 2, offsetof(Vertex, u));
    attrib(2, 4, offsetof(Vertex, r));
    attrib(3, 4, offsetof(Vertex, br));
    attrib(4, 4, offsetof(Vertex, hw));
    attrib(5, 2, offsetof(Vertex, kind));
    glBindVertexArray(0);

    font_.Load(fontPath);
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // The atlas rows are uploaded as tightly packed single bytes; GL's default expects each row to
    // start on a multiple of 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kSize, FontAtlas::kSize, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font_.pixels().data());
    // Only level 0 is uploaded, and the default minifying filter needs mipmaps; without this line
    // the texture would be incomplete and not sample the glyphs.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

// Rotates only the corner positions and leaves the local coordinates unturned, so the shader
// measures distances along the shape's own axes. A 100 by 40 box has h = (50, 20) and corners at
// local ±51, ±21; the spare pixel holds the outer half of the edge, which fades from half a pixel
// inside to half a pixel outside.
void HudRenderer::AddShape(const Shape& s) {
    Vec2 c = s.rect.Center(), h = s.rect.Size() * 0.5f;
    float a = glm::radians(s.angle), cs = std::cos(a), sn = std::sin(a);
    auto corner = [&](float sx, float sy) {
        Vec2 local(sx * (h.x + 1), sy * (h.y + 1));  // a pixel more for the smooth edge
        Vec2 p = c + Vec2(local.x * cs - local.y * sn, local.x * sn + local.y * cs);
        return Vertex{p.x,       p.y,       local.x,    local.y,       s.color.r,     s.color.g,
                      s.color.b, s.color.a, s.border.r, s.border.g,    s.border.b,    s.border.a,
                      h.x,       h.y,       s.radius,   s.borderWidth, float(s.kind), s.fill};
    };
    Vertex q[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    quads_.clear();
    for (int i : {0, 1, 2, 0, 2, 3})
        quads_.push_back(q[i]);
    Put(kShapePass, quads_);
}

// The bounding box starts from the first vertex, hence the early return for an empty list, which a
// blank line of text gives.
void HudRenderer::Put(Pass pass, const std::vector<Vertex>& quads) {
    if (quads.empty()) return;
    UiRect box{{quads[0].x, quads[0].y}, {quads[0].x, quads[0].y}};
    for (auto& v : quads)
        box.min = glm::min(box.min, Vec2(v.x, v.y)), box.max = glm::max(box.max, Vec2(v.x, v.y));
    size_t at = batcher_.Place(pass, box);
    if (at >= batches_.size()) batches_.resize(at + 1);
    batches_[at].insert(batches_[at].end(), quads.begin(), quads.end());
}

// Empties the batches but keeps the vectors and their memory for the next frame. batches_ can
// therefore be longer than the batcher's count, and loops over it in Flush stop at
// batcher_.size().
void HudRenderer::Clear() {
    batcher_.Clear();
    for (auto& b : batches_)
        b.clear();
}

// The colour in s already carries the fade, so it is only multiplied by the shape's own: an alpha
// of 0.5 times 0.8 gives 0.4. The border comes fresh from the sprite and needs alpha applied here.
void HudRenderer::SetSpriteShape(Shape& s, const SpriteShape& shape, float alpha) {
    s.color = Times(s.color, shape.color);
    s.border = Faded(shape.border, alpha);
    s.borderWidth = shape.borderWidth;
    s.radius = shape.kind == SpriteShapeKind::Rect ? 0 : shape.radius;
    // These numbers are the ones kFragmentShader compares with, where whatever is not 1, 2 or 3
    // draws as an arrow, so the enum and the shader must change together.
    s.kind = shape.kind == SpriteShapeKind::Circle  ? kCircle
             : shape.kind == SpriteShapeKind::Ring  ? kRing
             : shape.kind == SpriteShapeKind::Arrow ? kArrow
                                                    : kBox;
}

void HudRenderer::AddSpriteParts(const Sprite& sprite, const Shape& image) {
    // Each part's box is a share of the image's box, and turns with the image about its centre.
    Vec2 c = image.rect.Center(), size = image.rect.Size();
    float a = glm::radians(image.angle), cs = std::cos(a), sn = std::sin(a);
    float alpha = image.color.a;
    for (const SpritePart& part : sprite.parts) {
        // For a 200 by 100 image, a part from (0.5, 0) to (1, 1) has half size (50, 50) and its
        // centre 50 to the right of the image's. With the image turned by 90 degrees that centre
        // lies 50 above instead.
        Vec2 lo = image.rect.min + part.min * size, hi = image.rect.min + part.max * size;
        Vec2 off = (lo + hi) * 0.5f - c, half = (hi - lo) * 0.5f;
        Vec2 at = c + Vec2(off.x * cs - off.y * sn, off.x * sn + off.y * cs);
        // A fresh copy for each part, since SetSpriteShape multiplies into the colour and tints
        // would otherwise pile up. The copied fill is then measured across the part's own width.
        Shape s = image;
        s.rect = {at - half, at + half};
        s.angle = image.angle + part.angle;
        SetSpriteShape(s, part.shape, alpha);
        AddShape(s);
    }
}

void HudRenderer::AddText(const std::string& text, UiRect rect, float px, Color c) {
    if (text.empty() || c.a <= 0) return;
    // Long texts wrap at spaces when their box has room for more lines, and shrink to fit
    // (never below a readable size) when it has not.
    std::vector<std::string> lines;
    float boxWidth = std::max(rect.Size().x, 1.0f);
    // Each try wraps the whole text anew at the current px. A size of 22 that never fits goes to
    // 18.7, 15.9, 13.5, 11.5 and 11, where the loop stops, fitting or not.
    for (int attempt = 0; attempt < 8; ++attempt) {
        lines.clear();
        std::string line;
        size_t start = 0;
        // The bound includes text.size(), so text ending in a space takes one more turn with an
        // empty word; start then passes the end and the loop finishes.
        while (start <= text.size()) {
            size_t end = text.find_first_of(" \n", start);
            if (end == std::string::npos) end = text.size();
            std::string word = text.substr(start, end - start);
            std::string tryLine = line.empty() ? word : line + " " + word;
            // A word wider than the box still gets a line of its own, and its width then fails the
            // fit test below and shrinks the text.
            if (!line.empty() && font_.Width(tryLine, px) > boxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = tryLine;
            }
            // A newline closes the line even when it is empty, so "a\n\nb" gives three lines; a
            // newline at the very end adds none.
            if (end < text.size() && text[end] == '\n') {
                lines.push_back(line);
                line.clear();
            }
            start = end + 1;
        }
        if (!line.empty()) lines.push_back(line);
        float widest = 0;
        for (auto& l : lines)
            widest = std::max(widest, font_.Width(l, px));
        // The height test allows one px of overrun: two lines at 16 need 40, so a box 24 high is
        // enough.
        bool fits = widest <= boxWidth && float(lines.size()) * px * 1.25f <= rect.Size().y + px;
        if (fits || px <= 11) break;
        px = std::max(11.0f, px * 0.85f);
    }
    float lineHeight = px * 1.25f;
    // Centres the block of lines on the box. Three lines at 16 are 20 apart and sit at +20, 0 and
    // -20 from the middle; the pen then drops by 0.35 px, as it marks the baseline and not the
    // middle of the letters.
    float top = rect.Center().y + lineHeight * float(lines.size() - 1) * 0.5f;
    for (size_t i = 0; i < lines.size(); ++i) {
        float width = font_.Width(lines[i], px);
        Vec2 pen(rect.Center().x - width * 0.5f, top - lineHeight * float(i) - px * 0.35f);
        quads_.clear();
        auto emit = [&](Vec2 offset, Color col) {
            font_.Layout(lines[i], px, [&](const FontAtlas::Quad& q) {
                Vec2 a = pen + offset + q.min, b = pen + offset + q.max;
                auto v = [&](float x, float y, float u, float w) {
                    return Vertex{x, y, u, w, col.r, col.g, col.b, col.a,        0,
                                  0, 0, 0, 0, 0,     0,     0,     float(kText), 1};
                };
                // uv y runs down the atlas while the canvas runs up.
                Vertex quad[4] = {
                    v(a.x, a.y, q.uvMin.x, q.uvMax.y), v(b.x, a.y, q.uvMax.x, q.uvMax.y),
                    v(b.x, b.y, q.uvMax.x, q.uvMin.y), v(a.x, b.y, q.uvMin.x, q.uvMin.y)};
                for (int k : {0, 1, 2, 0, 2, 3})
                    quads_.push_back(quad[k]);
            });
        };
        // A soft shadow keeps light text readable over the bright city.
        emit({px * 0.05f, -px * 0.05f}, {0, 0, 0, c.a * 0.6f});
        // Shadow and letters share one Put, and triangles within a draw call blend in order, so
        // the letters land on their line's shadow.
        emit({0, 0}, c);
        Put(kTextPass, quads_);
    }
}

// Layers one widget from back to front: its image, or the stock button look when no active image
// covers it, then the check box, then the text. Nearly transparent widgets are left out before any
// layout work.
void HudRenderer::Widget(SceneObject& o, Vec2 canvas) {
    float alpha = WidgetAlpha(o);
    if (alpha <= 0.003f) return;
    UiRect rect = WidgetRect(o, canvas);
    float angle = o.eulerAngles().z;
    auto* image = o.GetComponent<Image>();
    auto* button = o.GetComponent<Button>();
    auto* toggle = o.GetComponent<Toggle>();
    if (image && image->IsActiveAndEnabled()) {
        Shape s{rect, Faded(image->color, alpha)};
        s.angle = angle;
        s.fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
        // Applies to images without a sprite; with one, SetSpriteShape sets the radius again.
        s.radius = 12;
        if (Sprite* sp = image->sprite; sp && !sp->parts.empty()) {
            AddSpriteParts(*sp, s);
        } else {
            if (sp) SetSpriteShape(s, sp->shape, alpha);
            AddShape(s);
        }
    } else if (button && button->IsActiveAndEnabled()) {
        bool live = button->interactable;
        AddShape({rect, Faded(live ? kButtonFill : kDisabledFill, alpha), Faded(kButtonEdge, alpha),
                  10, 2, 1, angle, kBox});
    }
    if (toggle && toggle->IsActiveAndEnabled()) {
        // A check box on the left of its box, filled when on.
        float side = std::min(rect.Size().y, 40.0f);
        UiRect box{{rect.min.x + 4, rect.Center().y - side * 0.5f},
                   {rect.min.x + 4 + side, rect.Center().y + side * 0.5f}};
        AddShape({box, Faded({0.08f, 0.1f, 0.14f, 0.9f}, alpha), Faded(kButtonEdge, alpha), 6, 2, 1,
                  0, kBox});
        if (toggle->isOn()) {
            // At a side of 40 the inset is 8.8 on each edge, leaving a mark 22.4 wide.
            UiRect in{box.min + side * 0.22f, box.max - side * 0.22f};
            AddShape({in, Faded(kToggleOn, alpha), {}, 3, 0, 1, 0, kBox});
        }
    }
    if (auto* text = o.GetComponent<Text>(); text && text->IsActiveAndEnabled()) {
        // Labels on buttons read at a glance; nothing is drawn too small to read.
        SceneObject* parent = o.parent();
        bool label = parent && (parent->GetComponent<Button>() || parent->GetComponent<Toggle>());
        // This floor is for the size asked for; AddText may still shrink a text that does not fit
        // to 11.
        float px = std::max(float(text->fontSize), label ? 22.0f : 16.0f);
        UiRect box = rect;
        // Leaves 4 pixels after the check box: in a toggle 30 high the box spans 4 to 34 from the
        // left edge and the text area starts at 38.
        if (toggle) box.min.x += std::min(rect.Size().y, 40.0f) + 8;
        AddText(text->text(), box, px, Faded(text->color, alpha));
    }
}

// Widgets are added in the order ForEachObject visits them, so where two overlap the later one
// must end up on top.
void HudRenderer::Draw(World& world, Vec2 window) {
    Vec2 canvas = CanvasSize(window);
    Clear();
    world.ForEachObject([&](SceneObject& o) {
        if (o.ActiveInHierarchy() && IsWidget(o)) Widget(o, canvas);
    });
    Flush(canvas, window);
}

// Clears and flushes by itself, so it has to follow Draw to appear above the widgets, and
// drawCalls_ then counts the outline alone.
void HudRenderer::DrawFocus(UiRect box, Vec2 window) {
    Clear();
    // A dark rim inside a bright one, so the outline shows on light and dark widgets alike.
    UiRect outer{box.min - Vec2(7), box.max + Vec2(7)};
    UiRect inner{box.min - Vec2(3), box.max + Vec2(3)};
    // The bright rim is 4 wide and runs from 7 to 3 pixels outside the box, exactly where the dark
    // one, 2 wide, begins. Both fills have zero alpha, which leaves the widget visible.
    AddShape({outer, {0, 0, 0, 0}, {1, 0.82f, 0.15f, 1}, 12, 4, 1, 0, kBox});
    AddShape({inner, {0, 0, 0, 0}, {0.05f, 0.05f, 0.1f, 0.9f}, 9, 2, 1, 0, kBox});
    Flush(CanvasSize(window), window);
}

void HudRenderer::DrawPanel(const std::vector<std::string>& lines, Color text, Vec2 window) {
    Vec2 canvas = CanvasSize(window);
    Clear();
    const float px = kPanelTextPx, lineHeight = 24;
    // A line "KEY   what it does" (two spaces or more between) is set in two columns.
    std::vector<std::pair<std::string, std::string>> rows;
    float left = 0, right = 0;
    for (auto& l : lines) {
        // "F1   help" splits at index 2 into "F1" and "help". A line with single spaces only, or
        // with nothing after the gap, stays whole.
        size_t gap = l.find("  ");
        std::string a = gap == std::string::npos ? l : l.substr(0, gap);
        std::string b;
        if (gap != std::string::npos) {
            size_t start = l.find_first_not_of(' ', gap);
            if (start != std::string::npos) b = l.substr(start);
        }
        // Only rows with a second column widen the first, so a long plain line does not push the
        // column to the right.
        if (!b.empty()) left = std::max(left, font_.Width(a, px));
        right = std::max(right, font_.Width(b, px));
        rows.emplace_back(std::move(a), std::move(b));
    }
    float column = left > 0 ? left + 24 : 0;
    float width = 0;
    for (auto& [a, b] : rows)
        width = std::max(width, b.empty() ? font_.Width(a, px) : column + font_.Width(b, px));
    // The 16 is 8 above and 8 below the rows. Three rows make 88, so on a 720-high canvas the
    // panel spans y 620 to 708, with rows starting at 676, 652 and 628.
    float height = lineHeight * float(rows.size()) + 16;
    UiRect panel{{12, canvas.y - 12 - height}, {12 + width + 24, canvas.y - 12}};
    AddShape({panel, {0, 0, 0, 0.75f}, {1, 1, 1, 0.3f}, 8, 1, 1, 0, kBox});
    // AddText centres and wraps, so the box is made as wide as the text plus one pixel: the text
    // stays on one line at full size and looks left-aligned.
    auto put = [&](const std::string& t, float x, float y) {
        float w = font_.Width(t, px);
        AddText(t, {{x, y}, {x + w + 1, y + lineHeight}}, px, text);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        float y = panel.max.y - 8 - lineHeight * float(i + 1);
        put(rows[i].first, panel.min.x + 12, y);
        if (!rows[i].second.empty()) put(rows[i].second, panel.min.x + 12 + column, y);
    }
    Flush(canvas, window);
}

// The count is reset before the early returns, so a frame with nothing to draw reports 0.
void HudRenderer::Flush(Vec2 canvas, Vec2 window) {
    drawCalls_ = 0;
    if (!programs_[0]) return;
    // One buffer for the frame, the batches one after another.
    vertices_.clear();
    for (size_t i = 0; i < batcher_.size(); ++i)
        vertices_.insert(vertices_.end(), batches_[i].begin(), batches_[i].end());
    if (vertices_.empty()) return;
    glViewport(0, 0, int(window.x), int(window.y));
    // The overlay relies on draw order, not depth. None of these states is put back at the end, so
    // 3D drawing that follows must set its own.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: half-transparent over 1
    // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniform values belong to a program, so both need the canvas size before the loop switches
    // between them.
    for (Pass pass : {kTextPass, kShapePass}) {
        glUseProgram(programs_[pass]);
        glUniform2f(canvasLocs_[pass], canvas.x, canvas.y);
    }
    // The sampler uAtlas is never assigned and so keeps GLSL's initial value 0, which means this
    // texture unit.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    GLint first = 0;
    // Must walk the batches in the same order as the copy into vertices_ above, since first is
    // just the running sum of their counts.
    for (size_t i = 0; i < batcher_.size(); ++i) {
        auto count = GLsizei(batches_[i].size());
        if (!count) continue;
        glUseProgram(programs_[batcher_.kind(i)]);
        glDrawArrays(GL_TRIANGLES, first, count);
        first += count;
        ++drawCalls_;
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

}  // namespace kerb::desktop
