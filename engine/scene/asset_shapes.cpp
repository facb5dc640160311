/*
 * Turns the sprite and sound sections of a JSON asset table into assets, gathering faults in the
 * load result instead of stopping at the first. An entry reader checks and copies the fields of
 * one JSON object, and its ok flag says afterwards whether the values may be used. Looks are
 * filled in locals and handed to the asset only once the whole entry has passed, so a fault never
 * leaves a half-read look behind. A sprite is registered before its fields are checked and a sound
 * after, which is why only the sprite's name survives a fault.
 */
#include "engine/scene/asset_shapes.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/assets.h"

namespace kerb {

using json = nlohmann::json;

namespace {

// Reads the fields of one entry, collecting faults under the entry's own name.
class EntryReader {
  public:
    // Keeps references to the entry and the result, so both must outlive the reader. The entry
    // must be an object; the callers check that first.
    EntryReader(const json& entry, std::string file, std::string where, SceneLoadResult& r)
        : entry_(entry), file_(std::move(file)), where_(std::move(where)), r_(r) {}

    // Nothing sets ok_ back to true, so one fault condemns the entry while later fields are still
    // read and reported. The path is joined from both names, such as "assets.sprites.logo" and
    // "color".
    void Fail(const std::string& field, const std::string& message) {
        r_.errors.push_back({file_, "", where_ + "." + field, message});
        ok_ = false;
    }
    bool ok() const { return ok_; }

    // Both bounds are allowed. An absent field is no fault and leaves `out` at the caller's
    // default, as in the other field readers.
    void Number(const char* field, float& out, float min, float max) {
        if (!entry_.contains(field)) return;
        const json& v = entry_[field];
        if (!v.is_number() || v.get<double>() < min || v.get<double>() > max) {
            Fail(field, fmt::format("must be a number from {} to {}", min, max));
            return;
        }
        out = v.get<float>();
    }

    void Colour(const char* field, Color& out) {
        if (!entry_.contains(field)) return;
        const json& v = entry_[field];
        // Alpha starts at 1, so [0.2, 0.4, 0.6] comes out opaque. Reading into this array leaves
        // `out` untouched when a later channel is bad.
        float c[4] = {0, 0, 0, 1};
        bool good = v.is_array() && v.size() >= 3 && v.size() <= 4;
        // `good` is tested before the size and the index, so a value that is no array, or has the
        // wrong length, is never indexed.
        for (size_t i = 0; good && i < v.size(); ++i) {
            good = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
            if (good) c[i] = v[i].get<float>();
        }
        if (!good) {
            Fail(field, "a colour is [r, g, b] or [r, g, b, a], each from 0 to 1");
            return;
        }
        out = {c[0], c[1], c[2], c[3]};
    }

    template <class E, size_t N>
    void Choice(const char* field, E& out, const std::pair<const char*, E> (&names)[N]) {
        if (!entry_.contains(field)) return;
        const json& v = entry_[field];
        std::string list;
        for (auto& [name, value] : names) {
            if (v.is_string() && v.get<std::string>() == name) {
                out = value;
                return;
            }
            // Each name that did not match joins the list, so by the time the loop runs out it
            // holds all the choices for the message. A value that is not a string ends there too.
            list += list.empty() ? name : std::string(", ") + name;
        }
        Fail(field, fmt::format("must be one of {}", list));
    }

    // [x0, y0, x1, y1]: a box inside the unit square, with some width and height.
    void Box(const char* field, Vec2& min, Vec2& max) {
        if (!entry_.contains(field)) return;
        const json& v = entry_[field];
        float b[4];
        bool good = v.is_array() && v.size() == 4;
        for (size_t i = 0; good && i < 4; ++i) {
            good = v[i].is_number() && v[i].get<double>() >= 0 && v[i].get<double>() <= 1;
            if (good) b[i] = v[i].get<float>();
        }
        // `good` has to be tested first: after a fault some of b was never set. The corners are
        // compared as floats, so two numbers that round to the same float count as an empty box.
        if (!good || b[0] >= b[2] || b[1] >= b[3]) {
            Fail(field,
                 "a box is [x0, y0, x1, y1], fractions from 0 to 1 with x0 < x1 and y0 < y1");
            return;
        }
        min = {b[0], b[1]};
        max = {b[2], b[3]};
    }

    // Fields that none of the readers know are faults: a misspelt key would be ignored.
    void Known(std::initializer_list<const char*> fields) {
        // Reports each unknown key separately, under its own name, and goes on.
        for (auto& [key, v] : entry_.items()) {
            bool known = false;
            for (const char* f : fields)
                known = known || key == f;
            if (!known) Fail(key, "unknown field");
        }
    }

  private:
    const json& entry_;
    std::string file_, where_;
    SceneLoadResult& r_;
    bool ok_ = true;
};

constexpr std::pair<const char*, SpriteShapeKind> kShapes[] = {
    {"rect", SpriteShapeKind::Rect},
    {"rounded", SpriteShapeKind::Rounded},
    {"circle", SpriteShapeKind::Circle},
    {"ring", SpriteShapeKind::Ring},
    {"arrow", SpriteShapeKind::Arrow}};

constexpr std::pair<const char*, Waveform> kWaves[] = {{"sine", Waveform::Sine},
                                                       {"square", Waveform::Square},
                                                       {"triangle", Waveform::Triangle},
                                                       {"saw", Waveform::Saw},
                                                       {"noise", Waveform::Noise}};

// Shared by a sprite that is a single shape and by each part of a compound one. The field names
// here must also stand in both callers' Known lists, or a valid field would be refused.
void ReadSpriteShape(EntryReader& e, SpriteShape& shape) {
    e.Choice("shape", shape.kind, kShapes);
    e.Colour("color", shape.color);
    e.Colour("border", shape.border);
    e.Number("borderWidth", shape.borderWidth, 0, 100);
    e.Number("radius", shape.radius, 0, 1000);
}

// The error message for "parts" spells this limit out, so the two must change together.
constexpr size_t kMaxSpriteParts = 32;

}  // namespace

void LoadNameList(const json& list, const std::string& file, const std::string& where,
                  SceneLoadResult& r, const std::function<bool(const std::string&)>& add,
                  const char* fallback) {
    for (auto& n : list) {
        if (!n.is_string() || n.get<std::string>().empty()) {
            r.errors.push_back({file, "", where, "names must be non-empty strings"});
            continue;
        }
        std::string name = n.get<std::string>();
        // `add` runs for each valid name and creates the asset; its answer only decides about the
        // warning, so a name without a look still loads.
        if (!add(name))
            r.warnings.push_back({file, "", where + "." + name,
                                  fmt::format("no shape declared; drawn as {}", fallback)});
    }
}

void LoadSpriteTable(AssetLibrary& lib, const json& t, const std::string& file,
                     SceneLoadResult& r) {
    const std::string where = "assets.sprites";
    if (t.is_array()) {
        // Names alone: each drawn as a white box, unless the game's table gave it a look.
        LoadNameList(
            t, file, where, r, [&](const std::string& n) { return lib.Add<Sprite>(n)->declared; },
            "a white box");
        return;
    }
    if (!t.is_object()) {
        r.errors.push_back({file, "", where, "must list sprite names or map them to shapes"});
        return;
    }
    for (auto& [name, v] : t.items()) {
        // An empty key is refused before Add, so no nameless sprite gets into the library.
        if (name.empty()) {
            r.errors.push_back({file, "", where, "names must be non-empty strings"});
            continue;
        }
        // A faulty entry keeps its name, so the scenes showing it still load (as a white box).
        Sprite* sprite = lib.Add<Sprite>(name);
        std::string w = where + "." + name;
        if (!v.is_object()) {
            r.errors.push_back(
                {file, "", w, "a sprite is an object: {\"shape\": ..., \"color\": ...}"});
            continue;
        }
        EntryReader e(v, file, w, r);
        // Without "parts" the entry itself is the shape, so {"shape": "ring"} needs no list around
        // it.
        if (!v.contains("parts")) {
            SpriteShape shape;
            e.Known({"shape", "color", "border", "borderWidth", "radius", "comment"});
            ReadSpriteShape(e, shape);
            // `declared` is set together with the shape and only here or for accepted parts, so a
            // faulty entry does not count as having a look.
            if (e.ok()) sprite->shape = shape, sprite->declared = true;
            continue;
        }
        // Beside "parts" only a comment may stand: a "color" next to it is a fault, since each
        // part carries its own.
        e.Known({"parts", "comment"});
        const json& ps = v["parts"];
        if (!ps.is_array() || ps.empty() || ps.size() > kMaxSpriteParts) {
            e.Fail("parts", "must be a list of 1 to 32 shapes");
            continue;
        }
        std::vector<SpritePart> parts(ps.size());
        // Starts from the entry's own state, so an unknown field beside "parts" also rejects the
        // sprite even if each part is good.
        bool ok = e.ok();
        for (size_t i = 0; i < ps.size(); ++i) {
            std::string pw = w + ".parts." + std::to_string(i);
            if (!ps[i].is_object()) {
                r.errors.push_back(
                    {file, "", pw,
                     "a part is an object: {\"shape\": ..., \"box\": [x0, y0, x1, y1]}"});
                // Marks the whole sprite as faulty but goes on, so that one load reports the
                // faults of all the parts.
                ok = false;
                continue;
            }
            // A reader for each part, so its faults carry the index, as in
            // "assets.sprites.padlock.parts.0.box".
            EntryReader pe(ps[i], file, pw, r);
            pe.Known({"shape", "color", "border", "borderWidth", "radius", "box", "angle"});
            ReadSpriteShape(pe, parts[i].shape);
            pe.Box("box", parts[i].min, parts[i].max);
            pe.Number("angle", parts[i].angle, -360, 360);
            ok = pe.ok() && ok;
        }
        // All parts or none: one bad part keeps the others from being drawn as an incomplete
        // sprite.
        if (ok) sprite->parts = std::move(parts), sprite->declared = true;
    }
}

// Unlike sprites, sounds have no plain list form, so an array is refused as a whole.
void LoadSoundTable(AssetLibrary& lib, const json& t, const std::string& file, SceneLoadResult& r) {
    const std::string where = "assets.sounds";
    if (!t.is_object()) {
        r.errors.push_back({file, "", where, "must map sound names to {\"length\": seconds, ...}"});
        return;
    }
    for (auto& [name, v] : t.items()) {
        if (!v.is_object()) {
            r.errors.push_back({file, "", where + "." + name,
                                "a sound is an object: {\"length\": seconds, \"wave\": ...}"});
            continue;
        }
        // The length used when the entry gives none, in seconds.
        float length = 1.0f;
        SoundShape s;
        EntryReader e(v, file, where + "." + name, r);
        e.Known({"length", "wave", "frequency", "volume", "attack", "decay", "sustain", "release"});
        // The length goes to Add rather than into the sound shape, so it is held in a local until
        // the entry has passed.
        if (v.contains("length") && (!v["length"].is_number() || v["length"].get<double>() < 0 ||
                                     v["length"].get<double>() > 3600))
            e.Fail("length", "length must be seconds from 0 to 3600");
        else if (v.contains("length"))
            length = v["length"].get<float>();
        e.Choice("wave", s.wave, kWaves);
        if (v.contains("frequency")) {
            // One frequency, or [start, end] for a sweep.
            const json& f = v["frequency"];
            // Also false for anything that is not a number, so it can test the value itself before
            // its form is known.
            auto hz = [](const json& x) {
                return x.is_number() && x.get<double>() >= 20 && x.get<double>() <= 20000;
            };
            if (hz(f)) {
                // A single frequency sets both ends, so 440 stays at 440 throughout, while [400,
                // 380] falls by 20 Hz.
                s.frequency = s.frequencyEnd = f.get<float>();
            } else if (f.is_array() && f.size() == 2 && hz(f[0]) && hz(f[1])) {
                s.frequency = f[0].get<float>();
                s.frequencyEnd = f[1].get<float>();
            } else {
                e.Fail("frequency", "must be Hz from 20 to 20000, or [start, end]");
            }
        }
        e.Number("volume", s.volume, 0, 1);
        e.Number("attack", s.attack, 0, 60);
        e.Number("decay", s.decay, 0, 60);
        e.Number("sustain", s.sustain, 0, 1);
        e.Number("release", s.release, 0, 60);
        // The clip is created only now, so a faulty sound adds nothing to the library.
        if (e.ok()) lib.Add<AudioClip>(name, length)->sound = s;
    }
}

}  // namespace kerb
