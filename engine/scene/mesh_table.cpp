/*
 * Fills the library's meshes from a JSON table, either a plain list of names or a map from names
 * to shapes. Each shape object is checked and read into a local, and a compound mesh collects up
 * to 32 of them in the order written. A shape stops at its first fault, but the other parts and
 * meshes are still read, so one load can report several errors. A mesh with a non-empty name is
 * added even when its shape is faulty, and receives its parts only if all of them were accepted.
 */
#include "engine/scene/mesh_table.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/assets.h"
#include "engine/scene/asset_shapes.h"
#include "engine/scene/scene_loader.h"

namespace kerb {

using json = nlohmann::json;

namespace {

// Bounds sizes and offsets alike, in either direction. The messages in ReadShape repeat the
// number.
constexpr float kMaxExtent = 10000.0f;
constexpr size_t kMaxParts = 32;

// Compares against ToString, so the file's names are those the enum prints. A new kind must be
// added to this list before a table can use it.
std::optional<MeshShapeKind> ShapeNamed(const std::string& s) {
    for (auto k : {MeshShapeKind::Box, MeshShapeKind::Cylinder, MeshShapeKind::Wedge,
                   MeshShapeKind::Arrow, MeshShapeKind::Sphere})
        if (s == ToString(k)) return k;
    return std::nullopt;
}

std::optional<Vec3> ReadTriple(const json& j, bool positive) {
    if (!j.is_array() || j.size() != 3) return std::nullopt;
    Vec3 v;
    for (int i = 0; i < 3; ++i) {
        if (!j[size_t(i)].is_number()) return std::nullopt;
        // Checked as a double before it is narrowed, so the limit applies to the number as
        // written.
        double d = j[size_t(i)].get<double>();
        if (!std::isfinite(d) || std::abs(d) > kMaxExtent || (positive && d <= 0))
            return std::nullopt;
        v[i] = float(d);
    }
    return v;
}

// False (with the error recorded) when the entry is malformed; the mesh is then left
// without a shape.
bool ReadShape(const json& v, const std::string& file, const std::string& where, MeshShape& out,
               SceneLoadResult& r) {
    // Returns false so that a caller can record the error and leave in one statement. An empty
    // field puts the fault on the entry itself.
    auto fail = [&](const std::string& field, const std::string& message) {
        r.errors.push_back({file, "", field.empty() ? where : where + "." + field, message});
        return false;
    };
    if (!v.is_object())
        return fail("",
                    "a mesh is {\"shape\": box|cylinder|wedge|arrow|sphere, \"size\": [x, y, z]} "
                    "or {\"parts\": [shapes]}");
    for (auto& [key, _] : v.items())
        if (key != "shape" && key != "size" && key != "offset" && key != "axis" && key != "comment")
            return fail(key, "unknown key (shape, size, offset, axis)");
    if (!v.contains("shape") || !v["shape"].is_string())
        return fail("shape", "must be one of box, cylinder, wedge, arrow, sphere");
    auto kind = ShapeNamed(v["shape"].get<std::string>());
    if (!kind)
        return fail("shape", "unknown shape \"" + v["shape"].get<std::string>() +
                                 "\" (box, cylinder, wedge, arrow, sphere)");
    // From here on `out` is filled step by step, so after a later fault it may be half set and the
    // caller must discard it.
    out.kind = *kind;
    if (v.contains("size")) {
        auto s = ReadTriple(v["size"], true);
        if (!s) return fail("size", "must be [x, y, z], each above 0 and at most 10000");
        out.size = *s;
    }
    if (v.contains("offset")) {
        auto o = ReadTriple(v["offset"], false);
        if (!o) return fail("offset", "must be [x, y, z], each within 10000");
        out.offset = *o;
    }
    if (v.contains("axis")) {
        const json& a = v["axis"];
        // A value that is not a string becomes empty and so fails the next test with the same
        // message.
        std::string s = a.is_string() ? a.get<std::string>() : "";
        if (s != "x" && s != "y" && s != "z") return fail("axis", "must be \"x\", \"y\" or \"z\"");
        if (*kind != MeshShapeKind::Cylinder) return fail("axis", "only a cylinder has an axis");
        // Turns the letter into an index: "x" gives 0, "y" 1 and "z" 2.
        out.axis = s[0] - 'x';
    }
    return true;
}

}  // namespace

void LoadMeshTable(AssetLibrary& lib, const json& t, const std::string& file, SceneLoadResult& r) {
    const std::string where = "assets.meshes";
    if (t.is_array()) {
        LoadNameList(
            t, file, where, r, [&](const std::string& n) { return lib.Add<Mesh>(n)->hasShape(); },
            "a unit box");
        return;
    }
    if (!t.is_object()) {
        r.errors.push_back({file, "", where, "must map mesh names to their shapes"});
        return;
    }
    for (auto& [name, v] : t.items()) {
        if (name.empty()) {
            r.errors.push_back({file, "", where, "names must be non-empty strings"});
            continue;
        }
        std::string w = where + "." + name;
        std::vector<MeshShape> parts;
        bool ok = true;
        if (v.is_object() && v.contains("parts")) {
            const json& ps = v["parts"];
            // Counts keys instead of naming them: "parts" alone makes 1, with a comment 2.
            // {"parts": ..., "size": ...} has 2 without a comment, so it is refused.
            if (v.size() > (v.contains("comment") ? 2u : 1u)) {
                r.errors.push_back({file, "", w, "a compound mesh has only \"parts\""});
                ok = false;
            } else if (!ps.is_array() || ps.empty() || ps.size() > kMaxParts) {
                r.errors.push_back({file, "", w + ".parts", "must be a list of 1 to 32 shapes"});
                ok = false;
            } else {
                for (size_t i = 0; i < ps.size(); ++i) {
                    MeshShape shape;
                    // ReadShape stands before `&& ok` so that it still runs, and reports, after an
                    // earlier part has failed.
                    ok = ReadShape(ps[i], file, w + ".parts." + std::to_string(i), shape, r) && ok;
                    parts.push_back(shape);
                }
            }
        } else {
            MeshShape shape;
            ok = ReadShape(v, file, w, shape, r);
            parts.push_back(shape);
        }
        Mesh* m = lib.Add<Mesh>(name);
        // After a fault the collected parts are dropped and the mesh keeps what it had.
        if (ok) m->parts = std::move(parts);
    }
}

}  // namespace kerb
