/*
 * Turns JSON scene, prefab and asset files into assets and objects of a World, and gathers faults
 * with their file, object, field and line in a SceneLoadResult. The work has two stages: a Planner
 * lays a document out as flat lists of planned objects and components and checks them, and then
 * Build makes them, so a faulty file creates no objects. The order is fixed: asset tables go into
 * the world's library, Plan settles objects, parents, components and prefab edits, CheckFields
 * converts values against that plan, and BuildPlan comes last. Planned entries point into the
 * parsed documents, which must therefore outlive the Planner. Scopes record whose names a
 * reference uses, so one prefab can be instanced many times and still refer to its own objects.
 * RegisterFolder hooks these stages into a world's scene list, while Check runs them on a scratch
 * world without building.
 */
#include "engine/scene/scene_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/scene/asset_shapes.h"
#include "engine/scene/mesh_table.h"
#include "engine/scene/scene_documents.h"
#include "engine/ui/event.h"

namespace kerb {

using json = nlohmann::json;
namespace fs = std::filesystem;

std::string SceneError::ToString() const {
    std::string where = file;
    if (line > 0) where += fmt::format(":{}", line);
    return fmt::format("{}: {}: {}: {}", where, object.empty() ? "-" : object,
                       field.empty() ? "-" : field, message);
}

// Joins the errors and leaves the warnings out, so a result that holds nothing but warnings gives
// an empty string. The last error ends in a newline too.
std::string SceneLoadResult::Summary() const {
    std::string s;
    for (auto& e : errors)
        s += e.ToString() + "\n";
    return s;
}

namespace {

using scene_documents::Parse;
using scene_documents::ReadFile;

// What numbers and strings scene data may hold, written once.
constexpr double kMaxFloat = 3.4e38;  // beyond it a float is infinite
// Counted in bytes of the stored UTF-8 text, not in characters: a text of two-byte letters reaches
// the limit at 32768 of them.
constexpr size_t kMaxStringBytes = 65536;

// Refuses what does not fit instead of clamping it. 3000000000 parses as unsigned, is above
// 2147483647 and fails; -5 is not unsigned, goes on to the signed branch and passes; 2.0 is
// floating point to the JSON library and fails both type tests. `out` is written on success alone.
bool ReadInt(const json& j, int& out) {
    // Unsigned first: a huge unsigned number read as int64_t would wrap to a small one.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(INT32_MAX)) return false;
        out = int(j.get<uint64_t>());
        return true;
    }
    if (!j.is_number_integer()) return false;
    int64_t i = j.get<int64_t>();
    if (i < INT32_MIN || i > INT32_MAX) return false;
    out = int(i);
    return true;
}

// Whole numbers pass too, as is_number covers them. The range is tested on the double before the
// cast, because converting a double beyond float's range is undefined: 1e39 is finite as a double
// but above kMaxFloat, and is refused.
bool ReadFloat(const json& j, float& out) {
    if (!j.is_number()) return false;
    double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > kMaxFloat) return false;
    out = float(d);
    return true;
}

// Reads an array of min to max numbers; `out` must have room for max. On failure part of `out` may
// already be overwritten and n may be set, so callers can rely on neither unless this returns
// true. Elements from n on keep what the caller put there, which is how ReadColor gets its default
// alpha.
bool ReadFloats(const json& j, float* out, size_t min, size_t max, size_t& n) {
    if (!j.is_array() || j.size() < min || j.size() > max) return false;
    n = j.size();
    for (size_t i = 0; i < n; ++i)
        if (!ReadFloat(j[i], out[i])) return false;
    return true;
}

std::optional<Vec3> ReadVec3(const json& j) {
    float f[3];
    size_t n;
    if (!ReadFloats(j, f, 3, 3, n)) return std::nullopt;
    return Vec3(f[0], f[1], f[2]);
}

std::optional<Color> ReadColor(const json& j) {
    // Alpha starts at 1 and stays so when three numbers are given: [1, 0, 0] gives {1, 0, 0, 1},
    // while [1, 0, 0, 0.5] overwrites it.
    float f[4] = {0, 0, 0, 1};
    size_t n;
    if (!ReadFloats(j, f, 3, 4, n)) return std::nullopt;
    return Color{f[0], f[1], f[2], f[3]};
}

// The member `key` of an object, or nullptr: one lookup where contains() and [] take two.
const json* Member(const json& o, const char* key) {
    // The result points into `o` itself. Faults pass such pointers on to LineOfValue, which looks
    // for that very value in the document, so a copy in its place would lose the line. On a value
    // that is not an object find gives end(), and the answer is nullptr.
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

// Letters to add, drop, change or swap with the next to make one name of another; three
// rows of the table are all it needs.
size_t EditDistance(std::string_view a, std::string_view b) {
    // `last` holds the distances from the first i - 1 letters of a to the prefixes of b, and
    // `before` those from i - 2 letters. The swap case reads before[j - 2], which is why two rows
    // are not enough: "lgiht" against "light" costs 1 through it, where changing letters alone
    // would cost 2.
    std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        last[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: `last` becomes `before`, `row` becomes `last`, and the
        // oldest one is the buffer for the next turn, which overwrites it in full. The two swaps
        // must stay in this order. The answer is then in `last`; for an empty a it is the b.size()
        // set up at the start.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

// "; did you mean "X"?" for the one known name closest to a misspelt one, or nothing when
// none is close or two are as close (a guess between them would mislead).
template <typename Names>
std::string DidYouMean(std::string_view name, const Names& known) {
    if (name.size() > 128) return {};  // no one misspells that much; the distance is quadratic
    // `best` starts one above the largest distance accepted, as the test below is d < best.
    // "postion" has 7 letters, so it starts at 7 / 3 + 1 = 3 and up to two edits pass; "position"
    // is one edit away and becomes the suggestion. Names of up to five letters allow a single
    // edit.
    size_t best = std::max<size_t>(1, name.size() / 3) + 1;
    std::string_view found;
    bool tie = false;
    for (std::string_view k : known) {
        // Names whose lengths differ by more than `best` are at least that far apart, so the table
        // need not be filled for them. The bound shrinks as closer names turn up, which skips more
        // of the list.
        if (k == name || k.size() > name.size() + best || name.size() > k.size() + best) continue;
        size_t d = EditDistance(name, k);
        if (d < best) {
            best = d;
            found = k;
            // A closer name clears a tie between earlier ones: distances 2, 2, 1 end with the
            // third name and no tie, while 1, 1 end with a tie and no suggestion.
            tie = false;
        } else if (d == best && !found.empty()) {
            tie = true;
        }
    }
    return found.empty() || tie ? std::string() : fmt::format("; did you mean \"{}\"?", found);
}

// A new table needs its key both here and in the list LoadAssetTable walks. Known here alone, it
// would be accepted and not read; known there alone, it would be read and still reported as
// unknown.
AssetKind KindOfTable(const std::string& key, bool& ok) {
    ok = true;
    if (key == "materials") return AssetKind::Material;
    if (key == "textures") return AssetKind::Texture;
    if (key == "sprites") return AssetKind::Sprite;
    if (key == "meshes") return AssetKind::Mesh;
    if (key == "sounds") return AssetKind::AudioClip;
    ok = false;
    return AssetKind::Material;
}

// Adds the well-formed entries and reports the others, without stopping at the first fault, so a
// table with errors still leaves its good entries in the world's library. Nothing is returned:
// callers look at r to decide whether to go on.
void LoadAssetTable(World& world, const json& table, const std::string& file, SceneLoadResult& r) {
    if (!table.is_object()) {
        r.errors.push_back({file, "", "assets", "the asset table must be an object"});
        return;
    }
    auto& lib = world.assets();
    // Textures first: materials refer to them.
    for (const char* key : {"textures", "sprites", "meshes", "sounds", "materials"}) {
        // operator[] on a const JSON value requires the key to exist, so this test has to come
        // first. A table that the file leaves out is no fault.
        if (!table.contains(key)) continue;
        const json& t = table[key];
        std::string where = std::string("assets.") + key;
        if (key == std::string("sprites")) {
            LoadSpriteTable(lib, t, file, r);
        } else if (key == std::string("sounds")) {
            LoadSoundTable(lib, t, file, r);
        } else if (key == std::string("meshes")) {
            LoadMeshTable(lib, t, file, r);
        } else if (key == std::string("textures")) {
            if (!t.is_array()) {
                r.errors.push_back({file, "", where, "must be a list of names"});
                continue;
            }
            for (auto& n : t) {
                if (!n.is_string() || n.get<std::string>().empty()) {
                    r.errors.push_back({file, "", where, "names must be non-empty strings"});
                    continue;
                }
                lib.Add<Texture>(n.get<std::string>());
            }
        } else {
            if (!t.is_object()) {
                r.errors.push_back({file, "", where, "must map material names to their slots"});
                continue;
            }
            for (auto& [name, v] : t.items()) {
                std::string w = where + "." + name;
                if (!v.is_object()) {
                    r.errors.push_back(
                        {file, "", w, "a material is an object of \"colors\" and \"textures\""});
                    continue;
                }
                // The material is added before its slots are read, so one with a faulty slot still
                // exists by name, with its good slots set. Textures and meshes can be looked up by
                // name here because their tables were read in earlier turns of the loop;
                // "materials" has to stay last in the list.
                Material* m = lib.Add<Material>(name);
                if (v.contains("colors")) {
                    if (!v["colors"].is_object()) {
                        r.errors.push_back(
                            {file, "", w + ".colors", "must map slot names to [r, g, b, a]"});
                    } else {
                        for (auto& [slot, c] : v["colors"].items()) {
                            auto col = ReadColor(c);
                            if (!col)
                                r.errors.push_back({file, "", w + ".colors." + slot,
                                                    "a colour is [r, g, b] or [r, g, b, a]"});
                            else
                                m->SetColor(slot, *col);
                        }
                    }
                }
                if (v.contains("textures")) {
                    if (!v["textures"].is_object()) {
                        r.errors.push_back(
                            {file, "", w + ".textures", "must map slot names to texture names"});
                    } else {
                        for (auto& [slot, tn] : v["textures"].items()) {
                            // A value that is not a string goes the same way as an unknown name:
                            // the pointer is null, and the message shows the raw JSON instead of a
                            // quoted name.
                            Texture* tex =
                                tn.is_string() ? lib.Find<Texture>(tn.get<std::string>()) : nullptr;
                            if (!tex)
                                r.errors.push_back(
                                    {file, "", w + ".textures." + slot,
                                     "unknown texture " + (tn.is_string()
                                                               ? "\"" + tn.get<std::string>() + "\""
                                                               : tn.dump())});
                            else
                                m->SetTexture(slot, tex);
                        }
                    }
                }
                if (v.contains("mesh")) {
                    const json& mn = v["mesh"];
                    Mesh* mesh = mn.is_string() ? lib.Find<Mesh>(mn.get<std::string>()) : nullptr;
                    if (!mesh)
                        r.errors.push_back(
                            {file, "", w + ".mesh",
                             "unknown mesh " + (mn.is_string() ? "\"" + mn.get<std::string>() + "\""
                                                               : mn.dump())});
                    else
                        m->mesh = mesh;
                }
            }
        }
    }
    // An unknown key is an error and not skipped, so that a misspelt table such as "texture" does
    // not quietly leave its entries out.
    for (auto& [key, v] : table.items()) {
        bool ok;
        KindOfTable(key, ok);
        if (!ok)
            r.errors.push_back(
                {file, "", "assets." + key,
                 "unknown asset table (materials, textures, sprites, meshes, sounds)"});
    }
}

// --- the plan: everything checked before anything is built -----------------------------

// Asset faults name their entry by a dotted path ("assets.sprites.b.parts.0.box"); the line
// told is that of the deepest value of `table` the path reaches.
void LineAssetFaults(std::vector<SceneError>& faults, size_t from, const std::string& file,
                     std::string_view text, const json& doc, const json& table) {
    // Each look reads the text: a table of thousands of faults gets lines for the first ones.
    for (size_t i = from; i < faults.size() && i < from + 200; ++i) {
        SceneError& e = faults[i];
        // Skips faults that have a line already, belong to another file, or have a field that does
        // not start with "assets", since the walk below could not follow their path.
        if (e.line || e.file != file || e.field.rfind("assets", 0) != 0) continue;
        const json* at = &table;
        // Starts at 6, the length of "assets", where the first dot stands. For "assets.sprites.b"
        // the first turn takes "sprites" and moves pos to the next dot; the second takes "b" and
        // moves pos to the end, which stops the loop. A name that holds a dot is cut there; when
        // its first half is no key, the walk stops and the line is that of the table above it.
        for (size_t pos = 6; pos < e.field.size() && e.field[pos] == '.';) {
            size_t end = std::min(e.field.find('.', pos + 1), e.field.size());
            std::string key = e.field.substr(pos + 1, end - pos - 1);
            const json* next = nullptr;
            if (at->is_object()) {
                next = Member(*at, key.c_str());
            } else if (at->is_array() && !key.empty() && key.size() < 10 &&
                       key.find_first_not_of("0123456789") == std::string::npos) {
                // Fewer than ten digits keep stoul in range even where unsigned long has 32 bits:
                // the largest is 999999999. An index past the end leaves `next` null, and the line
                // told is that of the list.
                size_t k = std::stoul(key);
                if (k < at->size()) next = &(*at)[k];
            }
            if (!next) break;
            at = next;
            pos = end;
        }
        e.line = scene_documents::LineOfValue(text, doc, at);
    }
}

// The asset table `table` of the document `doc`, its faults told with their lines. `text` is
// what the document was parsed from; without it the file is read again, and only for a fault.
void LoadAssetTableOf(World& world, const json& doc, const json& table, const std::string& file,
                      SceneLoadResult& r, const std::string_view* text = nullptr) {
    // The counts mark where this table's faults will start in r, which may already hold others, so
    // that lines are looked up for the new ones alone.
    size_t errors = r.errors.size(), warnings = r.warnings.size();
    LoadAssetTable(world, table, file, r);
    if (r.errors.size() == errors && r.warnings.size() == warnings) return;
    std::string read, err;
    if (!text) scene_documents::ReadFile(file, read, err);
    std::string_view t = text ? *text : std::string_view(read);
    LineAssetFaults(r.errors, errors, file, t, doc, table);
    LineAssetFaults(r.warnings, warnings, file, t, doc, table);
}

// A value set on a prefab's component by the scene that instances it.
struct FieldOverride {
    // Points into the instance's description, which lies in a document or in one of the Planner's
    // copies; either outlives the plan.
    const json* fields = nullptr;
    int scope = 0;  // where its references resolve: the instancing file
};

// A field value that passed the checks. References are made again once their objects
// exist; every other value is set as checked, not read from the JSON a second time.
struct CheckedField {
    // `checked` is what Build sets when `refers` is false. Otherwise `checked` was made while no
    // object existed, and Build converts `value` afresh in `scope`.
    const FieldInfo* info = nullptr;
    const json* value = nullptr;
    int scope = 0;  // where its references resolve
    Value checked;
    bool refers = false;
};

// Filled in three steps: PlanComponents sets the type, the fields and the enabled flag,
// ResolveInstanceEdits adds overrides and may change the flag, and CheckFields fills `checked`
// from the fields and then the overrides. Build reads the type, the flag and `checked`, not the
// raw fields.
struct PlannedComponent {
    const TypeInfo* type = nullptr;
    const json* fields = nullptr;
    bool enabled = true;
    std::vector<FieldOverride> overrides;
    // By name, in the order they are set: an override wins over the prefab's value.
    std::map<std::string, CheckedField> checked;
};

// Whether a field's value names objects or components of the scene being built.
bool Refers(const FieldInfo& f) {
    // Events count because their bindings name target objects. A record refers when one of its
    // members does, however deeply nested, and a list of records is covered as well, since
    // `record` is looked at before the kind. Assets do not count: they are in the library before
    // fields are checked, so the pointer found then can be kept.
    if (f.isEvent) return true;
    if (f.record)
        return std::any_of(f.record->begin(), f.record->end(),
                           [](const FieldInfo& m) { return Refers(m); });
    auto ref = [](ValueKind k) { return k == ValueKind::Object || k == ValueKind::Component; };
    return ref(f.kind) || (f.kind == ValueKind::List && ref(f.elementKind));
}

// Objects are known by their index in the Planner's list, which `parent` holds as well (-1 for a
// root), so entries may not be removed or reordered while planning. `path` is first made from the
// nesting in the file and made again by ResolveParents, once "parent" keys are applied. `built`
// stays null until Build.
struct PlannedObject {
    std::string name;
    std::string path;  // from its root, names joined by "/"
    std::string id;
    int parent = -1;
    int scope = 0;             // the file (scene or prefab instance) its description comes from
    bool switchedOff = false;  // by the instancing file
    const json* desc = nullptr;
    // An instance's root: the prefab's root, whose children and components it uses in place
    // (desc holds the rest, with the instance's own keys).
    const json* prefabRoot = nullptr;
    const json* placedBy = nullptr;  // an instance's root: the instancing file's description
    std::vector<PlannedComponent> components;
    SceneObject* built = nullptr;
};

// A member of an object's description, or of its prefab's root when the instance's copy
// left it there.
const json* Key(const json& desc, const json* prefabRoot, const char* key) {
    // The instance's own copy is asked first. PlanInstance leaves "children" and "components" out
    // of that copy, so for these two the answer comes from the prefab's root.
    const json* v = Member(desc, key);
    return v || !prefabRoot ? v : Member(*prefabRoot, key);
}

// The scene file itself (scope 0) or one instance of a prefab. A prefab's paths start at
// its root's name; in an instance they name the instance's objects.
struct Scope {
    // There is a scope per instance, not per file: two instances of one prefab have two scopes
    // with the same file and different roots, so "$lock" inside the prefab finds the lock of its
    // own instance. `root` and `rootName` together translate between the prefab's paths and those
    // of the scene.
    std::string file;
    int outer = -1;  // the scope that instances this one
    int root = -1;   // the instance's root object
    std::string rootName;
    std::map<std::string, int> ids;
};

// Call SetText first when the text is at hand, then Plan or PlanPrefab, then CheckFields if that
// returned true, and Build if the result is still ok. The Planner holds references to the world
// and the result and pointers into the document given to Plan, so these have to outlive it.
// Lookups made while a value is converted go by scope_, which must be set before each ToValue
// call.
class Planner {
  public:
    // Prefab files are named relative to `folder` (the scene folder).
    Planner(World& world, const std::string& file, const std::string& folder, SceneLoadResult& r)
        : world_(world), folder_(folder), r_(r) {
        scopes_.push_back({file, -1, -1, "", {}});
    }

    // `at` is the value at fault, for its line in the file.
    void Error(int scope, const std::string& object, const std::string& field,
               const std::string& msg, const json* at = nullptr) {
        // 200 faults are told and the next one turns into the closing line, which brings the list
        // to 201 and makes later calls return at once. The count is that of r_, so faults already
        // in it, such as those of asset tables, use up the same room.
        constexpr size_t kMostTold = 200;
        if (r_.errors.size() > kMostTold) return;
        SceneError e{scopes_[scope].file, object, field, msg};
        if (r_.errors.size() == kMostTold) {
            e = {scopes_[0].file, "", "", "more faults than these; mend them and check again"};
            at = nullptr;
        }
        // A fault inside a prefab shows once, however many instances it has. Its line is
        // looked for only then: each look reads the file.
        if (!seen_.insert(e.ToString()).second) return;
        // Filled in after the fault's text went into seen_, so that text carries no line number:
        // two faults equal in file, object, field and message count as one, even at different
        // lines.
        e.line = LineOf(e.file, at);
        r_.errors.push_back(e);
    }
    void Error(const std::string& object, const std::string& field, const std::string& msg,
               const json* at = nullptr) {
        Error(0, object, field, msg, at);
    }
    // A fault in an object's own description, named as its file names it.
    void ErrorOn(int k, const std::string& field, const std::string& msg,
                 const json* at = nullptr) {
        Error(objects_[k].scope, Shown(k, objects_[k].scope), field, msg,
              at ? at : objects_[k].desc);
    }
    // A fault in where an object stands (its name, its parent): an instance's root stands
    // where the instancing file put it.
    void PlacementErrorOn(int k, const std::string& field, const std::string& msg) {
        // For an instance's root the fault moves one scope outward, to the description that placed
        // the instance, as the name or parent to mend stands there and not in the prefab. When the
        // key itself is absent, the line is that of the whole description.
        int s = objects_[k].scope;
        const json* at = objects_[k].desc;
        if (s > 0 && scopes_[s].root == k) {
            s = scopes_[s].outer;
            at = objects_[k].placedBy;
        }
        const json* key = at && at->is_object() ? Member(*at, field.c_str()) : nullptr;
        Error(s, Shown(k, s), field, msg, key ? key : at);
    }

    // The text the scene file's document was parsed from, when it is not read from the file
    // (a text built in memory).
    void SetText(std::string_view text) { texts_[scopes_[0].file] = std::string(text); }

    // Keeps pointers to `doc` and to values inside it, without a copy, so the document must stay
    // alive and unchanged until Build is done. The result is that of r_.ok(), so faults put in r_
    // before the call make this fail too.
    bool Plan(const json& doc) {
        roots_[scopes_[0].file] = &doc;
        static const std::set<std::string> topKeys = {"scene", "assets", "objects", "comment"};
        for (auto& [k, v] : doc.items())
            if (!topKeys.count(k))
                Error("", k, "unknown key (scene, assets, objects, comment)", &v);
        if (!doc.contains("objects") || !doc["objects"].is_array()) {
            Error("", "objects", "the file must have an \"objects\" list",
                  doc.contains("objects") ? &doc["objects"] : nullptr);
            return false;
        }
        for (auto& o : doc["objects"])
            PlanObject(o, -1, 1, 0);
        ResolveParents();
        // What follows needs final paths, which ResolveParents leaves unfinished when it finds a
        // cycle or too deep a chain. Component faults therefore show up once the placement faults
        // are mended.
        if (!r_.ok()) return false;
        for (size_t i = 0; i < objects_.size(); ++i)
            PlanComponents(int(i));
        ResolveInstanceEdits();
        return r_.ok();
    }

    // A prefab file on its own: planned as the one object of a scene.
    bool PlanPrefab(const std::string& name) {
        // Wraps the name in a scene of one object, so that the file goes through PlanInstance and
        // LoadPrefab as it would in a real scene. The wrapper goes into copies_ because Plan keeps
        // pointers into its document; a local one would be gone before CheckFields runs.
        json doc = {{"objects", json::array({{{"prefab", name}}})}};
        const json& kept = copies_.emplace_back(std::move(doc));
        return Plan(kept);
    }

    // Works in three passes: objects with their placement, then components, then field values.
    // Placement keys are read with get<> and no type test, since CheckPlacement has reported wrong
    // ones and a plan with faults must not be built. CheckFields has to come before, as `checked`
    // is the one source of field values.
    void Build() {
        // Parents before children: the plan lists them in that order after ResolveParents.
        for (int i : order_) {
            auto& p = objects_[i];
            SceneObject* parent = p.parent >= 0 ? objects_[p.parent].built : nullptr;
            SceneObject* o = world_.CreateObject(p.name, parent);
            p.built = o;
            const json& d = *p.desc;
            if (const json* tag = Member(d, "tag")) o->SetTag(tag->get<std::string>());
            if (const json* layer = Member(d, "layer")) o->SetLayer(layer->get<int>());
            auto vec3 = [&](const char* key) {
                const json* v = Member(d, key);
                return v ? ReadVec3(*v) : std::nullopt;
            };
            if (auto v = vec3("position")) o->SetLocalPosition(*v);
            if (auto v = vec3("rotation")) o->SetLocalEulerAngles(*v);
            if (auto v = vec3("scale")) o->SetLocalScale(*v);
            const json* active = Member(d, "active");
            // `switchedOff` wins over "active": true in the description. Nothing here switches an
            // object on; without either, it keeps the state CreateObject gave it.
            if ((active && !active->get<bool>()) || p.switchedOff) o->SetActive(false);
        }
        std::vector<std::pair<Component*, const PlannedComponent*>> made;
        for (int i : order_)
            for (auto& pc : objects_[i].components) {
                // The whole tree of objects exists before the first component is added. `made`
                // keeps the pairs for the pass below, and its pointers to planned components hold
                // because the plan no longer changes.
                Component* c = objects_[i].built->AddComponent(*pc.type);
                if (!pc.enabled) c->SetEnabled(false);
                made.emplace_back(c, &pc);
            }
        // Fields last, so that references to components anywhere in the file resolve.
        for (auto& [c, pc] : made) {
            for (auto& [name, field] : pc->checked) {
                const Value* val = &field.checked;
                Value live;
                if (field.refers) {
                    std::string err;
                    // Lookup reads scope_, so it has to be set before ToValue. A prefab's own
                    // field looks its target up inside the instance, while an override uses the
                    // names of the file that instances the prefab.
                    scope_ = field.scope;
                    if (!ToValue(*field.info, *field.value, live, err, true)) continue;
                    val = &live;
                }
                if (!field.info->set(*c, *val))
                    Log::Error(fmt::format("{}: {}: {}: value not accepted", scopes_[0].file,
                                           c->gameObject().Path(), name));
            }
        }
    }

  private:
    // Leaves out the fields a component computes, which CheckFields refuses in a scene, so that a
    // suggestion names something that can be set.
    static std::vector<std::string> SettableFields(const TypeInfo& type) {
        std::vector<std::string> names;
        for (auto* f : type.AllFields())
            if (!f->IsState()) names.push_back(f->name);
        return names;
    }

    // A reference to no object, with the nearest the file (as scope_ names them) has.
    std::string NoObject(const std::string& ref) const {
        std::string told = fmt::format("dangling reference: no object \"{}\" in this file", ref);
        // Each guess looks at every object: the first faults get one.
        if (r_.errors.size() >= 20) return told;
        // Candidates are spelt as the file itself would spell them: ids with their "$" when the
        // reference starts with one, paths through Shown otherwise. A prefab's scope lists the
        // objects of that scope, while the scene (scope 0) may also name objects inside its
        // instances.
        std::vector<std::string> known;
        const Scope& s = scopes_[scope_];
        if (!ref.empty() && ref[0] == '$') {
            for (auto& [id, k] : s.ids)
                known.push_back("$" + id);
        } else {
            for (size_t k = 0; k < objects_.size(); ++k)
                if (scope_ == 0 || objects_[k].scope == scope_)
                    known.push_back(Shown(int(k), scope_));
        }
        return told + DidYouMean(ref, known);
    }

    // The line of `at` in `file`; 0 when unknown (a copy made for an instance).
    int LineOf(const std::string& file, const json* at) {
        auto root = roots_.find(file);
        if (!at || root == roots_.end()) return 0;
        // A file's text is read for its first fault and found in texts_ for later ones. A failed
        // read leaves an empty text there and is not tried again; its own error is dropped, since
        // the fault being told is a different one.
        auto [text, fresh] = texts_.try_emplace(file);
        std::string err;
        if (fresh) scene_documents::ReadFile(file, text->second, err);
        return scene_documents::LineOfValue(text->second, *root->second, at);
    }

    // `path` as the file of `scope` names it.
    std::string Shown(const std::string& path, int scope) const {
        // Swaps the instance's path for the name of the prefab's root. With the root at
        // "Level/Gate2" and rootName "Gate", the object "Level/Gate2/Lock" is shown as
        // "Gate/Lock", which is how the prefab file names it. Lookup makes the opposite change.
        if (scope == 0) return path;
        // The root may be -1, in the scope made for a prefab file as a whole, and as size_t that
        // is larger than any index. It may also be the index of an object that PlanInstance is
        // about to plan. Both have no path to strip yet, so the root's name stands in.
        if (size_t(scopes_[scope].root) >= objects_.size()) return scopes_[scope].rootName;
        const std::string& rootPath = objects_[scopes_[scope].root].path;
        return scopes_[scope].rootName + path.substr(std::min(rootPath.size(), path.size()));
    }
    std::string Shown(int k, int scope) const { return Shown(objects_[k].path, scope); }

    // Checks the keys that place an object; returns the ones that are wrong.
    std::set<std::string> CheckPlacement(const json& o, int scope, const std::string& path) {
        // Goes through the keys without stopping at the first fault. PlanInstance leaves the
        // returned ones out of its merged copy; otherwise PlanObject would test them again and
        // blame the prefab's file for the instance's mistake.
        std::set<std::string> bad;
        auto fail = [&](const std::string& key, const std::string& msg) {
            Error(scope, path, key, msg, Member(o, key.c_str()));
            bad.insert(key);
        };
        if (const json* tag = Member(o, "tag"); tag && !tag->is_string())
            fail("tag", "a tag must be a string");
        // Read as int64_t so that a number too big for int is compared at its real size:
        // 4294967296 cut to 32 bits would be 0 and pass.
        if (const json* layer = Member(o, "layer");
            layer && (!layer->is_number_integer() || layer->get<int64_t>() < 0 ||
                      layer->get<int64_t>() > 31))
            fail("layer", "a layer is a whole number from 0 to 31");
        if (const json* active = Member(o, "active"); active && !active->is_boolean())
            fail("active", "must be true or false");
        for (const char* k : {"position", "rotation", "scale"})
            if (const json* v = Member(o, k); v && !ReadVec3(*v))
                fail(k, "must be [x, y, z] of finite numbers");
        return bad;
    }

    // Registers `id` for object `index` in `scope`.
    void AddId(const json& o, int scope, int index, const std::string& shown) {
        // Ids belong to a scope, so the same id may stand in the scene, in a prefab and in two
        // instances of it. When one is doubled within a scope, the first object keeps it. An
        // instance's root can be registered twice: with the prefab's id in the instance's own
        // scope and, from PlanInstance, with the instance's id in the scope around it.
        const json* given = Member(o, "id");
        if (!given) return;
        if (!given->is_string() || given->get_ref<const std::string&>().empty()) {
            Error(scope, shown, "id", "an id must be a non-empty string", given);
            return;
        }
        std::string id = given->get<std::string>();
        auto& ids = scopes_[scope].ids;
        if (ids.count(id)) {
            Error(scope, shown, "id",
                  fmt::format("duplicate id \"{}\" (also on {})", id, Shown(ids[id], scope)),
                  given);
            return;
        }
        ids[id] = index;
        if (scope == objects_[index].scope) objects_[index].id = id;
    }

    // Plans one object and, depth first, the ones nested in it. A fault in its shape or name drops
    // it together with what is under it, since there is no path to go by. Faults in its other keys
    // are told and planning goes on, so that one run finds more of them.
    void PlanObject(const json& o, int parent, int depth, int scope,
                    const json* prefabRoot = nullptr) {
        // Where an object without a usable name stands; made only for the fault.
        auto where = [&] { return parent >= 0 ? Shown(parent, scope) + "/?" : "?"; };
        if (!o.is_object()) {
            Error(scope, where(), "", "an object must be a JSON object", &o);
            return;
        }
        // Top-level objects have depth 1. The test stands before the recursion and so bounds the
        // stack. Chains made by "parent" keys are not seen here; ResolveParents measures those.
        if (depth > SceneLoader::kMaxDepth) {
            Error(scope, where(), "children",
                  fmt::format("objects nested deeper than {}", SceneLoader::kMaxDepth), &o);
            return;
        }
        // PlanInstance comes back to this method with the prefab's root merged in. When that root
        // has a "prefab" key as well, this test sends it round once more, one turn for each prefab
        // nested at the root.
        if (o.contains("prefab")) {
            PlanInstance(o, parent, depth, scope);
            return;
        }
        PlannedObject p;
        const json* name = Member(o, "name");
        if (!name || !name->is_string() || name->get_ref<const std::string&>().empty()) {
            Error(scope, where(), "name", "every object needs a non-empty name", name ? name : &o);
            return;
        }
        p.name = name->get<std::string>();
        if (p.name.find('/') != std::string::npos) {
            Error(scope, p.name, "name", "a name may not contain \"/\"", name);
            return;
        }
        p.desc = &o;
        p.prefabRoot = prefabRoot;
        p.parent = parent;
        p.scope = scope;
        int index = int(objects_.size());
        static const std::set<std::string> keys = {"name",   "id",         "tag",      "layer",
                                                   "active", "position",   "rotation", "scale",
                                                   "parent", "components", "children", "comment"};
        // From here on the object is reached by its index and not by a reference, because planning
        // the children appends to objects_ and may move its elements.
        objects_.push_back(p);
        objects_[index].path = parent >= 0 ? objects_[parent].path + "/" + p.name : p.name;
        std::string path = Shown(index, scope);
        for (auto& [k, v] : o.items())
            if (!keys.count(k)) Error(scope, path, k, "unknown key" + DidYouMean(k, keys), &v);
        AddId(o, scope, index, path);
        CheckPlacement(o, scope, path);
        // The reference is stored and not looked up yet, as it may name an object further down the
        // file. Its scope goes along, since the names in it are those of that file.
        if (const json* ref = Member(o, "parent")) {
            if (parent >= 0)
                Error(scope, path, "parent", "a nested object has its parent already", ref);
            else if (scope > 0 && scopes_[scope].root == index)
                Error(scope, path, "parent", "a prefab's root has no parent of its own", ref);
            else if (!ref->is_string())
                Error(scope, path, "parent", "must be a path or $id", ref);
            else
                pendingParents_.push_back({index, ref->get<std::string>(), scope});
        }
        if (const json* children = Key(o, prefabRoot, "children")) {
            if (!children->is_array())
                Error(scope, path, "children", "must be a list of objects", children);
            else
                for (auto& c : *children)
                    PlanObject(c, index, depth + 1, scope);
        }
    }

    // An object made from a prefab file, with the instance's own name, placement, field
    // values, added children and children switched off.
    void PlanInstance(const json& o, int parent, int depth, int scope) {
        static const std::set<std::string> keys = {
            "prefab",   "name",  "id",     "tag",       "layer",    "active", "position",
            "rotation", "scale", "parent", "overrides", "children", "off",    "comment"};
        std::string base = parent >= 0 ? Shown(parent, scope) + "/" : "";
        // The name is provisional: an instance may leave it out and take that of the prefab's
        // root, which is not loaded yet, so faults told before then show "?" in its place.
        std::string shown =
            base + (o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>()
                                                                : std::string("?"));
        for (auto& [k, v] : o.items())
            if (!keys.count(k)) Error(scope, shown, k, "unknown key" + DidYouMean(k, keys), &v);
        const json* prefab = &o["prefab"];
        if (!prefab->is_string()) {
            Error(scope, shown, "prefab", "must be the prefab file's path in the scene folder",
                  prefab);
            return;
        }
        if (o.contains("name") && (!o["name"].is_string() || o["name"].get<std::string>().empty() ||
                                   o["name"].get<std::string>().find('/') != std::string::npos)) {
            Error(scope, shown, "name", "a name is a non-empty string without \"/\"", &o["name"]);
            return;
        }
        std::string file;
        const json* root = LoadPrefab(*prefab, scope, shown, file);
        // Null needs no further message: the fault was told in this call or when an earlier
        // instance named the same file.
        if (!root) return;
        // expanding_ holds the files opened on the way down to this instance, so a repeat would
        // recurse without end: a.json holding b.json holding a.json is refused at the second
        // a.json. Two instances of a file side by side pass, as the file is popped once its object
        // is planned.
        if (std::find(expanding_.begin(), expanding_.end(), file) != expanding_.end()) {
            Error(scope, shown, "prefab", fmt::format("prefab \"{}\" contains itself", file),
                  prefab);
            return;
        }
        auto bad = CheckPlacement(o, scope, shown);
        // The root's own keys with the instance's over them; its children and components (the
        // bulk of a prefab) stay where they are, unless the root is itself an instance.
        bool nested = root->contains("prefab");
        json& merged = copies_.emplace_back(json::object());
        for (auto& [k, v] : root->items())
            if (nested || (k != "children" && k != "components")) merged[k] = v;
        // The instance replaces whole keys: with "position" [0, 1, 0] in the prefab and [4, 0, 0]
        // in the instance, the object stands at [4, 0, 0]. Its "children", "overrides" and "off"
        // stay out of the copy, as their names belong to the outer scope, and are handled after
        // the root is planned.
        for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
            if (o.contains(k) && !bad.count(k)) merged[k] = o[k];
        // Both numbers are taken before planning: the root will get the index objects_.size(), and
        // its scope must exist before PlanObject, which names the object through it. A root that
        // is an instance in turn reserves the same index, so both scopes share one root object.
        int s = int(scopes_.size());
        int index = int(objects_.size());
        scopes_.push_back({file, scope, index, (*root)["name"].get<std::string>(), {}});
        expanding_.push_back(file);
        PlanObject(merged, parent, depth, s, nested ? nullptr : root);
        expanding_.pop_back();
        if (int(objects_.size()) <= index) return;  // the prefab's root was refused
        objects_[index].placedBy = &o;
        // Worked out anew, as the object now has its real name, which may come from the prefab.
        shown = Shown(index, scope);
        AddId(o, scope, index, shown);
        if (o.contains("parent")) {
            if (parent >= 0)
                Error(scope, shown, "parent", "a nested object has its parent already",
                      &o["parent"]);
            else if (!o["parent"].is_string())
                Error(scope, shown, "parent", "must be a path or $id", &o["parent"]);
            else
                pendingParents_.push_back({index, o["parent"].get<std::string>(), scope});
        }
        // Added children are planned in the instancing scope, so their references use that file's
        // names. The prefab's own children were planned in the instance's scope by the call above.
        if (o.contains("children")) {
            if (!o["children"].is_array())
                Error(scope, shown, "children", "must be a list of objects", &o["children"]);
            else
                for (auto& c : o["children"])
                    PlanObject(c, index, depth + 1, scope);
        }
        // An instance inside the prefab gets here before the one that contains it.
        // ResolveInstanceEdits goes through the list in this order, so the outer file's edits come
        // later and win.
        if (o.contains("overrides") || o.contains("off")) instances_.push_back({index, &o, scope});
    }

    // The root object of a prefab file, read once per file; nullptr (with the fault told)
    // when it cannot be used.
    const json* LoadPrefab(const json& named, int scope, const std::string& shown,
                           std::string& file) {
        // The caller has made sure that `named` is a string; get_ref throws for another type.
        const std::string& name = named.get_ref<const std::string&>();
        fs::path rel(name);
        // A ".." is refused wherever it stands, even in "a/../b.json", which would end up inside
        // the folder. Empty and absolute names are refused as well.
        bool inside = !name.empty() && rel.is_relative();
        for (auto& part : rel)
            inside = inside && part != "..";
        if (!inside) {
            Error(scope, shown, "prefab",
                  fmt::format("\"{}\": a prefab is named by a path inside the scene folder", name),
                  &named);
            return nullptr;
        }
        // The path is normalised so that "./gate.json" and "gate.json" share one entry. That entry
        // starts as null and is set at the very end, so a file that failed is not loaded or
        // reported a second time: later instances get null quietly.
        file = (fs::path(folder_) / rel).lexically_normal().string();
        auto [it, fresh] = prefabs_.try_emplace(file);
        if (!fresh) return it->second;
        SceneLoadResult r;
        std::string unreadable;
        scene_documents::Document kept = scene_documents::Load(file, r, &unreadable);
        if (!kept) {
            if (!unreadable.empty())
                Error(scope, shown, "prefab", fmt::format("prefab \"{}\": {}", file, unreadable),
                      &named);
            for (auto& e : r.errors)
                if (seen_.insert(e.ToString()).second) r_.errors.push_back(e);
            return nullptr;
        }
        // Planned objects point into this document. Holding it here keeps it alive even when a
        // later load parses a changed file into a new one.
        documents_.push_back(kept);
        const json& doc = *kept;
        roots_[file] = &doc;
        int own = int(scopes_.size());
        scopes_.push_back({file, -1, -1, "", {}});  // for the faults of the file as a whole
        for (auto& [k, v] : doc.items())
            if (k != "object" && k != "assets" && k != "comment")
                Error(own, "", k, "unknown key of a prefab file (object, assets, comment)", &v);
        // Assets only the prefab uses travel with it, as a scene's own do.
        if (doc.contains("assets")) LoadAssetTableOf(world_, doc, doc["assets"], file, r_);
        // PlanObject tests names too, but it sees the merged copy, where the instance's name may
        // have replaced this one. PlanInstance reads the root's name as a string for the scope
        // before that, so it has to be tested here.
        if (!doc.contains("object") || !doc["object"].is_object() ||
            !doc["object"].contains("name") || !doc["object"]["name"].is_string() ||
            doc["object"]["name"].get<std::string>().empty()) {
            Error(own, "", "object", "a prefab file holds one named \"object\"",
                  doc.contains("object") ? &doc["object"] : nullptr);
            return nullptr;
        }
        it->second = &doc["object"];
        return it->second;
    }

    // Gives an index into objects_, or -1, reading `ref` as the file of `scope` would write it:
    // "$id" through that scope's ids, anything else as a path. Paths need byPath_, so they resolve
    // only after IndexPaths or ResolveParents has filled it.
    int Lookup(const std::string& ref, int scope) const {
        const Scope& s = scopes_[scope];
        if (!ref.empty() && ref[0] == '$') {
            auto it = s.ids.find(ref.substr(1));
            return it == s.ids.end() ? -1 : it->second;
        }
        auto find = [&](std::string_view path) {
            // By map: a file of thousands of objects and references stays linear.
            auto it = byPath_.find(path);
            return it == byPath_.end() ? -1 : it->second;
        };
        if (scope == 0) return find(ref);
        // A prefab refers only to its own objects, by paths from its root.
        if (ref == s.rootName) return s.root;
        // The slash test keeps "Gates" from counting as a path below "Gate". What passes has its
        // first part swapped for the instance's path: with the root at "Level/Gate2", "Gate/Lock"
        // becomes "Level/Gate2/Lock".
        if (ref.size() <= s.rootName.size() || ref.compare(0, s.rootName.size(), s.rootName) ||
            ref[s.rootName.size()] != '/')
            return -1;
        return find(objects_[s.root].path + ref.substr(s.rootName.size()));
    }

    // The first object of each path (as a walk in file order finds it).
    void IndexPaths() {
        // emplace keeps an entry that is there already, so of two objects with one path a "parent"
        // key finds the earlier. Doubles are reported later, once the paths are final.
        byPath_.clear();
        for (size_t i = 0; i < objects_.size(); ++i)
            byPath_.emplace(objects_[i].path, int(i));
    }

    void ResolveParents() {
        // "parent" references are looked up in the paths as nested in the files, and byPath_ stays
        // as it is while parents are set, so their order does not matter. With top-level A, B
        // under "A" and C under "B", C names its parent "B", not "A/B"; field references are
        // checked later and use the final "A/B/C".
        IndexPaths();
        for (auto& [index, ref, scope] : pendingParents_) {
            int p = Lookup(ref, scope);
            if (p < 0) {
                PlacementErrorOn(index, "parent",
                                 fmt::format("no object \"{}\" in this file", ref));
                continue;
            }
            objects_[index].parent = p;
        }
        // Cycles and depth, then paths from the real roots. Each object's depth is found
        // once (a walk stops at an object already measured), so that long parent chains cost
        // linear time; chains deeper than the limit are refused like deep "children", as the
        // walks below and the built hierarchy recurse.
        std::vector<int> depth(objects_.size(), 0), walkOf(objects_.size(), -1);
        std::vector<int> walk;
        for (size_t i = 0; i < objects_.size(); ++i) {
            walk.clear();
            int k = int(i);
            // Climbs to a root or to an object already measured. Depth 0 means not measured yet,
            // and walkOf[k] == i means that this same walk has been here, which is a cycle. For C
            // under B under A, starting at C, the walk is C, B, A, and going back over it gives A
            // 1, B 2 and C 3; a D under C then stops at C and gets 4.
            while (k >= 0 && depth[k] == 0) {
                if (walkOf[k] == int(i)) {
                    PlacementErrorOn(int(i), "parent", "parent cycle");
                    return;
                }
                walkOf[k] = int(i);
                walk.push_back(k);
                k = objects_[k].parent;
            }
            int d = k >= 0 ? depth[k] : 0;
            for (auto it = walk.rbegin(); it != walk.rend(); ++it)
                depth[*it] = ++d;
            // Object i is the deepest of its own walk, so testing it covers the others. Returning
            // here leaves order_ empty, and Plan gives up because of the fault.
            if (depth[i] > SceneLoader::kMaxDepth) {
                PlacementErrorOn(
                    int(i), "parent",
                    fmt::format("objects nested deeper than {}", SceneLoader::kMaxDepth));
                return;
            }
        }
        std::function<std::string(int)> pathOf = [&](int k) -> std::string {
            return objects_[k].parent < 0 ? objects_[k].name
                                          : pathOf(objects_[k].parent) + "/" + objects_[k].name;
        };
        // Paths are made again for the whole list, since moving one object changes the paths of
        // those under it. The recursion ends because cycles and overlong chains were refused
        // above.
        for (size_t i = 0; i < objects_.size(); ++i)
            objects_[i].path = pathOf(int(i));
        // From here on a path has to be unique, as field references, overrides and "off" lists
        // find their objects by it. The fault is put on the later of two objects.
        byPath_.clear();
        for (size_t i = 0; i < objects_.size(); ++i) {
            auto [it, fresh] = byPath_.emplace(objects_[i].path, int(i));
            if (!fresh)
                PlacementErrorOn(int(i), "name",
                                 "two objects with the same path; give one another name or an id");
        }
        std::vector<bool> placed(objects_.size(), false);
        // Lists an object after its parent and otherwise keeps the file's order. `placed` stops
        // one that was pulled forward as a parent from being listed twice: when object 0 stands
        // under object 1, the order is 1, 0.
        std::function<void(int)> place = [&](int k) {
            if (placed[k]) return;
            if (objects_[k].parent >= 0) place(objects_[k].parent);
            placed[k] = true;
            order_.push_back(k);
        };
        for (size_t i = 0; i < objects_.size(); ++i)
            place(int(i));
    }

    // Records the types and where the field values lie, but does not read the values: a reference
    // may name a component of an object planned later, so they wait for CheckFields. A component
    // without a usable type is dropped; one with other wrong keys is kept, so its fields can still
    // be looked at by the edits that follow.
    void PlanComponents(int index) {
        auto& p = objects_[index];
        const json* list = Key(*p.desc, p.prefabRoot, "components");
        if (!list) return;
        if (!list->is_array()) {
            ErrorOn(index, "components", "must be a list", list);
            return;
        }
        for (auto& c : *list) {
            const json* type = c.is_object() ? Member(c, "type") : nullptr;
            if (!type || !type->is_string()) {
                ErrorOn(index, "components", "each component needs a \"type\"", &c);
                continue;
            }
            const std::string& tn = type->get_ref<const std::string&>();
            const TypeInfo* t = TypeRegistry::Get().Find(tn);
            if (!t) {
                std::vector<std::string> types;
                for (auto* known : TypeRegistry::Get().All())
                    types.push_back(known->name());
                ErrorOn(index, tn,
                        fmt::format("unknown component type \"{}\"{}", tn, DidYouMean(tn, types)),
                        type);
                continue;
            }
            if (!t->CanCreate()) {
                ErrorOn(index, tn,
                        fmt::format("component type \"{}\" cannot be made from data", tn), type);
                continue;
            }
            for (auto& [k, v] : c.items())
                if (k != "type" && k != "fields" && k != "enabled" && k != "comment")
                    ErrorOn(index, tn + "." + k, "unknown key (type, fields, enabled)", &v);
            PlannedComponent pc;
            pc.type = t;
            if (const json* enabled = Member(c, "enabled")) {
                if (!enabled->is_boolean())
                    ErrorOn(index, tn + ".enabled", "must be true or false", enabled);
                else
                    pc.enabled = enabled->get<bool>();
            }
            if (const json* fields = Member(c, "fields")) {
                if (!fields->is_object())
                    ErrorOn(index, tn + ".fields", "must be an object of field values", fields);
                else
                    pc.fields = fields;
            }
            p.components.push_back(pc);
        }
    }

    // An instance's objects by a path from its root ("" for the root); -1 when missing.
    int InInstance(int root, const std::string& rel) const {
        // Goes by the final paths, so an object that a "parent" key moved under the root is found
        // at its new place, and children added by the instancing file can be named too.
        if (rel.empty()) return root;
        auto it = byPath_.find(objects_[root].path + "/" + rel);
        return it == byPath_.end() ? -1 : it->second;
    }

    // The instances' field overrides and switched-off children, now that the prefabs'
    // objects and components are planned.
    void ResolveInstanceEdits() {
        for (auto& [root, o, scope] : instances_) {
            std::string shown = Shown(root, scope);
            const json& inst = *o;
            if (inst.contains("off")) {
                if (!inst["off"].is_array()) {
                    Error(scope, shown, "off", "must be a list of paths from the prefab's root",
                          &inst["off"]);
                } else {
                    for (auto& x : inst["off"]) {
                        // InInstance takes an empty path for the root, so an empty string is
                        // turned into -1 here and refused. The instance's own "active" key is the
                        // way to switch the root off.
                        int k = x.is_string() && !x.get<std::string>().empty()
                                    ? InInstance(root, x.get<std::string>())
                                    : -1;
                        if (k < 0)
                            Error(scope, shown, "off",
                                  fmt::format("no object {} in this instance", x.dump()), &x);
                        else
                            objects_[k].switchedOff = true;
                    }
                }
            }
            if (!inst.contains("overrides")) continue;
            if (!inst["overrides"].is_array()) {
                Error(scope, shown, "overrides",
                      "must be a list of {\"object\": path, \"type\": T, \"fields\": {...}}",
                      &inst["overrides"]);
                continue;
            }
            for (auto& ov : inst["overrides"]) {
                if (!ov.is_object() || !ov.contains("type") || !ov["type"].is_string()) {
                    Error(scope, shown, "overrides", "each override needs a \"type\"", &ov);
                    continue;
                }
                for (auto& [k, v] : ov.items())
                    if (k != "object" && k != "type" && k != "fields" && k != "enabled" &&
                        k != "comment")
                        Error(scope, shown, "overrides." + k,
                              "unknown key (object, type, fields, enabled)", &v);
                // Without "object" the override is for the root. One that is not a string also
                // leaves `rel` empty and would land on the root, which is why the test below looks
                // at its type again.
                std::string rel = ov.contains("object") && ov["object"].is_string()
                                      ? ov["object"].get<std::string>()
                                      : "";
                std::string type = ov["type"].get<std::string>();
                int k = InInstance(root, rel);
                std::string at = rel.empty() ? shown : shown + "/" + rel;
                if (k < 0 || (ov.contains("object") && !ov["object"].is_string())) {
                    Error(scope, at, "overrides", "no such object in this instance",
                          ov.contains("object") ? &ov["object"] : &ov);
                    continue;
                }
                PlannedComponent* pc = nullptr;
                // Compares exact type names and takes the first match, so a second component of
                // the same type on one object cannot be reached by an override.
                for (auto& c : objects_[k].components)
                    if (!pc && c.type->name() == type) pc = &c;
                if (!pc) {
                    Error(scope, at, type, fmt::format("the prefab has no {} component here", type),
                          &ov["type"]);
                    continue;
                }
                // Written straight into the planned component, over the prefab's own value. With
                // nested instances the edit applied last stands, which is that of the outer file.
                if (ov.contains("enabled")) {
                    if (!ov["enabled"].is_boolean())
                        Error(scope, at, type + ".enabled", "must be true or false",
                              &ov["enabled"]);
                    else
                        pc->enabled = ov["enabled"].get<bool>();
                }
                if (ov.contains("fields")) {
                    if (!ov["fields"].is_object())
                        Error(scope, at, type + ".fields", "must be an object of field values",
                              &ov["fields"]);
                    else
                        pc->overrides.push_back({&ov["fields"], scope});
                }
            }
        }
    }

  public:
    // Needs a finished Plan, because references are checked against its objects, paths and
    // components. The described fields go first and the overrides after them, in the order they
    // were added, and writing to checked[name] replaces the earlier value: 5 in the prefab and 8
    // in an override leave 8. The replaced value is checked as well, so a fault in a prefab is
    // told even where an instance covers it.
    void CheckFields() {
        for (size_t i = 0; i < objects_.size(); ++i) {
            auto& p = objects_[i];
            for (auto& pc : p.components) {
                auto check = [&](const json& fields, int scope, const std::string& at) {
                    for (auto& [name, v] : fields.items()) {
                        const FieldInfo* f = pc.type->FindField(name);
                        if (!f) {
                            Error(scope, at, pc.type->name() + "." + name,
                                  fmt::format("unknown field of {}{}", pc.type->name(),
                                              DidYouMean(name, SettableFields(*pc.type))),
                                  &v);
                            continue;
                        }
                        if (f->IsState()) {
                            Error(scope, at, pc.type->name() + "." + name,
                                  fmt::format("{} computes this field; a scene cannot set it",
                                              pc.type->name()),
                                  &v);
                            continue;
                        }
                        // A value passes two tests: ToValue for its JSON form and its references,
                        // then the type's CheckField on the converted value. A reference to an
                        // object carries no object at this stage, as nothing is built; just its
                        // target's existence has been tested.
                        Value val;
                        std::string err;
                        scope_ = scope;
                        if (!ToValue(*f, v, val, err, false))
                            Error(scope, at, pc.type->name() + "." + name, err, &v);
                        else if (std::string bad = pc.type->CheckField(name, val); !bad.empty())
                            Error(scope, at, pc.type->name() + "." + name, bad, &v);
                        else
                            pc.checked[name] = {f, &v, scope, std::move(val), Refers(*f)};
                    }
                };
                if (pc.fields) check(*pc.fields, p.scope, Shown(int(i), p.scope));
                for (auto& o : pc.overrides)
                    check(*o.fields, o.scope, Shown(int(i), o.scope));
            }
        }
    }

  private:
    // JSON to a field value. Without `live`, references are checked against the plan only.
    bool ToValue(const FieldInfo& f, const json& v, Value& out, std::string& err, bool live) {
        // A field with `record` set is one record when elementKind is None and a list of records
        // otherwise. Messages gather their place on the way out: a wrong member x in the third
        // record reads "item 2: x: expected a number, got ...", counting from 0.
        if (f.isEvent) return ToEvent(v, out, err, live);
        if (f.record) {
            if (f.elementKind == ValueKind::None) return ToRecord(*f.record, v, out, err, live);
            if (!v.is_array()) {
                err = "expected a list of records";
                return false;
            }
            Value::List l;
            for (size_t i = 0; i < v.size(); ++i) {
                Value e;
                std::string eerr;
                if (!ToRecord(*f.record, v[i], e, eerr, live)) {
                    err = fmt::format("item {}: {}", i, eerr);
                    return false;
                }
                l.push_back(std::move(e));
            }
            out = Value(std::move(l));
            return true;
        }
        return ToKind(f, f.kind, v, out, err, live);
    }

    // A record as an object keyed by its members' names; every member must be given.
    bool ToRecord(const std::vector<FieldInfo>& members, const json& v, Value& out,
                  std::string& err, bool live) {
        if (!v.is_object()) {
            err = "expected a record {\"member\": value, ...}";
            return false;
        }
        // Unknown members are looked for first, so that a misspelt one is told by its own name and
        // not as the missing member it was meant to be.
        for (auto& [k, x] : v.items()) {
            bool known = false;
            for (auto& m : members)
                known = known || m.name == k;
            if (!known) {
                err = fmt::format("unknown member \"{}\"", k);
                return false;
            }
        }
        Value::List l;
        // Values are stored in the order of `members`, not in that of the JSON keys, so whoever
        // reads the list can go by position.
        for (auto& m : members) {
            if (!v.contains(m.name)) {
                err = fmt::format("missing member \"{}\"", m.name);
                return false;
            }
            Value e;
            std::string merr;
            if (!ToValue(m, v[m.name], e, merr, live)) {
                err = fmt::format("{}: {}", m.name, merr);
                return false;
            }
            l.push_back(std::move(e));
        }
        out = Value(std::move(l));
        return true;
    }

    bool ToKind(const FieldInfo& f, ValueKind kind, const json& v, Value& out, std::string& err,
                bool live) {
        auto fail = [&](const std::string& want) {
            std::string got = v.dump();
            // Keeps the quoted value to 40 bytes: a longer one is cut to 37 and gets three dots,
            // so that a long list does not swamp the message.
            if (got.size() > 40) got = got.substr(0, 37) + "...";
            err = fmt::format("expected {}, got {}", want, got);
            return false;
        };
        switch (kind) {
            case ValueKind::Bool:
                if (!v.is_boolean()) return fail("true or false");
                out = Value(v.get<bool>());
                return true;
            case ValueKind::Int: {
                int i;
                // Two tests give two messages: 1.5 is told to be no whole number, and 3000000000
                // to be beyond 32 bits. 2.0 falls under the first, as the JSON library holds it as
                // floating point.
                if (!v.is_number_integer()) return fail("a whole number");
                if (!ReadInt(v, i)) return fail("a 32-bit whole number");
                out = Value(i);
                return true;
            }
            case ValueKind::Float: {
                float x;
                if (!v.is_number()) return fail("a number");
                if (!ReadFloat(v, x)) return fail("a number within float range");
                out = Value(x);
                return true;
            }
            case ValueKind::String:
                if (!v.is_string()) return fail("a string");
                if (v.get_ref<const std::string&>().size() > kMaxStringBytes)
                    return fail(fmt::format("a string of at most {} bytes", kMaxStringBytes));
                out = Value(v.get<std::string>());
                return true;
            case ValueKind::Color: {
                auto c = ReadColor(v);
                if (!c) return fail("a colour [r, g, b] or [r, g, b, a]");
                out = Value(*c);
                return true;
            }
            case ValueKind::Vec2: {
                float xy[2];
                size_t n;
                if (!ReadFloats(v, xy, 2, 2, n)) return fail("[x, y]");
                out = Value(Vec2(xy[0], xy[1]));
                return true;
            }
            case ValueKind::Vec3: {
                auto x = ReadVec3(v);
                if (!x) return fail("[x, y, z]");
                out = Value(*x);
                return true;
            }
            case ValueKind::Object: {
                if (v.is_null()) {
                    out = Value(ObjectRef());
                    return true;
                }
                if (!v.is_string()) return fail("an object path or $id");
                // The target must exist in both modes, but the reference is made only when `live`
                // is set, since `built` is still null while planning. An explicit null was let
                // through above as an empty reference.
                int k = Lookup(v.get<std::string>(), scope_);
                if (k < 0) {
                    err = NoObject(v.get<std::string>());
                    return false;
                }
                if (live) out = Value(ObjectRef(objects_[k].built));
                return true;
            }
            case ValueKind::Component: {
                if (v.is_null()) {
                    out = Value(ComponentRef());
                    return true;
                }
                std::string path, type;
                // A plain string leaves the choice of component to f.accepts, and the object form
                // can narrow it with a type name. The first component that passes is taken, so
                // where two would fit, their order on the object decides.
                if (v.is_string()) {
                    path = v.get<std::string>();
                } else if (v.is_object() && v.contains("object") && v["object"].is_string()) {
                    path = v["object"].get<std::string>();
                    if (v.contains("type")) {
                        if (!v["type"].is_string())
                            return fail("{\"object\": path, \"type\": name}");
                        type = v["type"].get<std::string>();
                    }
                } else {
                    return fail("an object path or {\"object\": path, \"type\": name}");
                }
                int k = Lookup(path, scope_);
                if (k < 0) {
                    err = NoObject(path);
                    return false;
                }
                if (live) {
                    for (auto& c : objects_[k].built->components()) {
                        if (!type.empty() && c->TypeName() != type) continue;
                        if (f.accepts && !f.accepts(c.get())) continue;
                        out = Value(ComponentRef(c.get()));
                        return true;
                    }
                    return false;
                }
                for (auto& pc : objects_[k].components) {
                    if (!type.empty() && pc.type->name() != type) continue;
                    if (f.accepts) {
                        // While planning there is no component to hand to `accepts`, so a
                        // throwaway one is created just for the question. It is attached to no
                        // object and is gone at the end of the turn.
                        auto probe = pc.type->Create();
                        if (!probe || !f.accepts(probe.get())) continue;
                    }
                    return true;
                }
                err = fmt::format("dangling reference: object \"{}\" has no {} component", path,
                                  type.empty() ? f.targetType : type);
                return false;
            }
            case ValueKind::Asset: {
                if (v.is_null()) {
                    out = Value(static_cast<Asset*>(nullptr));
                    return true;
                }
                if (!v.is_string())
                    return fail(fmt::format("the name of a {}", ToString(f.assetKind)));
                // Looks in the world's library, which is why the asset tables have to be loaded
                // before CheckFields. The pointer found while planning is kept in the checked
                // value and set by Build, unless the field also refers to objects.
                Asset* a = world_.assets().Find(f.assetKind, v.get<std::string>());
                if (!a) {
                    err = fmt::format(
                        "unknown {} \"{}\" (not in the asset table){}", ToString(f.assetKind),
                        v.get<std::string>(),
                        DidYouMean(v.get<std::string>(), world_.assets().Names(f.assetKind)));
                    return false;
                }
                out = Value(a);
                return true;
            }
            case ValueKind::List: {
                if (!v.is_array()) return fail("a list");
                Value::List l;
                for (size_t i = 0; i < v.size(); ++i) {
                    Value e;
                    std::string eerr;
                    // The items are read with the same FieldInfo and its elementKind, so `accepts`
                    // and `assetKind` hold for them too. An empty list is valid.
                    if (!ToKind(f, f.elementKind, v[i], e, eerr, live)) {
                        err = fmt::format("item {}: {}", i, eerr);
                        return false;
                    }
                    l.push_back(std::move(e));
                }
                out = Value(std::move(l));
                return true;
            }
            case ValueKind::None:
                err = "this field cannot be set from data";
                return false;
        }
        return false;
    }

    // A fixed argument of a binding: JSON scalars as they are; tagged objects for the rest.
    bool ToArg(const json& a, Value& out, std::string& err, bool live) {
        // A binding has no field to tell the type, so the order of the branches decides it: 3
        // becomes an int, 3000000000 does not fit ReadInt and falls through to a float, and 1e39
        // fits neither and ends in the error. The size() tests refuse a tagged object with further
        // keys, which would otherwise be ignored.
        int i;
        float x;
        if (a.is_boolean())
            out = Value(a.get<bool>());
        else if (a.is_number_integer() && ReadInt(a, i))
            out = Value(i);
        else if (ReadFloat(a, x))
            out = Value(x);
        else if (a.is_string())
            out = Value(a.get<std::string>());
        else if (a.is_object() && a.size() == 1 && a.contains("color") && ReadColor(a["color"]))
            out = Value(*ReadColor(a["color"]));
        else if (a.is_object() && a.size() == 1 && a.contains("vector") && ReadVec3(a["vector"]))
            out = Value(*ReadVec3(a["vector"]));
        else if (a.is_object() && a.size() == 1 && a.contains("object") &&
                 a["object"].is_string()) {
            int k = Lookup(a["object"].get<std::string>(), scope_);
            if (k < 0) {
                err = NoObject(a["object"].get<std::string>());
                return false;
            }
            if (live) out = Value(ObjectRef(objects_[k].built));
        } else if (a.is_object() && a.size() == 2 && a.contains("asset") && a.contains("kind")) {
            // `ok` tells an unknown kind name from Material, the value `kind` starts with; without
            // it, a misspelt kind would be looked up among the materials.
            bool ok = false;
            AssetKind kind = AssetKind::Material;
            std::string kn = a["kind"].is_string() ? a["kind"].get<std::string>() : "";
            for (AssetKind k : {AssetKind::Material, AssetKind::Texture, AssetKind::Sprite,
                                AssetKind::Mesh, AssetKind::AudioClip})
                if (kn == ToString(k)) kind = k, ok = true;
            Asset* as = ok && a["asset"].is_string()
                            ? world_.assets().Find(kind, a["asset"].get<std::string>())
                            : nullptr;
            if (!as) {
                err = "unknown asset " + a.dump();
                return false;
            }
            out = Value(as);
        } else {
            err =
                "an argument is a number, string, true/false, {\"color\": [...]}, {\"vector\": "
                "[...]}, {\"object\": path} or {\"asset\": name, \"kind\": k}";
            return false;
        }
        return true;
    }

    // Makes a list of four-part lists, read by position: target, type name, operation name and
    // argument. The type name is empty when none is given, and the argument stays a default Value.
    // While planning, the target is an empty reference; Build converts the whole event again with
    // `live` set.
    bool ToEvent(const json& v, Value& out, std::string& err, bool live) {
        if (!v.is_array()) {
            err = "expected a list of bindings {\"target\": path, \"op\": name}";
            return false;
        }
        Value::List l;
        for (size_t i = 0; i < v.size(); ++i) {
            const json& b = v[i];
            auto bad = [&](const std::string& m) {
                err = fmt::format("binding {}: {}", i, m);
                return false;
            };
            if (!b.is_object() || !b.contains("target") || !b["target"].is_string() ||
                !b.contains("op") || !b["op"].is_string())
                return bad("needs \"target\" (a path) and \"op\" (an operation name)");
            for (auto& [k, x] : b.items())
                if (k != "target" && k != "type" && k != "op" && k != "arg")
                    return bad("unknown key \"" + k + "\"");
            int k = Lookup(b["target"].get<std::string>(), scope_);
            if (k < 0) return bad(NoObject(b["target"].get<std::string>()));
            std::string type =
                b.contains("type") && b["type"].is_string() ? b["type"].get<std::string>() : "";
            if (b.contains("type") && !b["type"].is_string())
                return bad("\"type\" must be a component type name");
            // SetActive is settled before the loop because it needs no component, and its argument
            // has to be a boolean. With a component type given, the name is looked for among that
            // component's operations instead.
            std::string op = b["op"].get<std::string>();
            // The operation must exist on a component of the target (or be the object's own).
            bool found = op == "SetActive" && (type.empty() || type == "SceneObject");
            if (found && (!b.contains("arg") || !b["arg"].is_boolean()))
                return bad("SetActive takes \"arg\": true or false");
            for (auto& pc : objects_[k].components) {
                if (found) break;
                if (!type.empty()) {
                    const TypeInfo* want = TypeRegistry::Get().Find(type);
                    if (!want) return bad(fmt::format("unknown component type \"{}\"", type));
                    // The named type may be a base of the component's own type. IsA is asked about
                    // an instance, so a throwaway one is created here as well; a component that
                    // cannot be created this way is passed over.
                    auto probe = pc.type->Create();
                    if (!probe || !want->IsA(probe.get())) continue;
                }
                if (pc.type->FindOp(op)) found = true;
            }
            if (!found)
                return bad(fmt::format("no operation {}{}{} on object \"{}\"", type,
                                       type.empty() ? "" : ".", op, Shown(k, scope_)));
            Value arg;
            if (b.contains("arg")) {
                std::string aerr;
                if (!ToArg(b["arg"], arg, aerr, live)) return bad(aerr);
            }
            Value target = live ? Value(ObjectRef(objects_[k].built)) : Value(ObjectRef());
            l.push_back(Value(Value::List{target, Value(type), Value(op), arg}));
        }
        out = Value(std::move(l));
        return true;
    }

    // A "parent" key waiting for ResolveParents; `scope` says whose names `ref` uses.
    struct PendingParent {
        int index;
        std::string ref;
        int scope;
    };
    // An instance with "overrides" or "off", waiting until the components are planned. When a
    // prefab's root is itself an instance, `desc` points at a merged copy in copies_.
    struct Instance {
        int root;
        const json* desc;
        int scope;  // the instancing file
    };

    World& world_;
    std::string folder_;
    SceneLoadResult& r_;
    // Indexes into this list stand for objects in parents, ids, byPath_, order_ and instances_. It
    // grows while Plan walks the descriptions and keeps its size from ResolveParents on, so
    // references to its elements can be held after that.
    std::vector<PlannedObject> objects_;
    std::vector<Scope> scopes_;
    std::map<std::string, int, std::less<>> byPath_;  // path -> first object with it
    std::vector<PendingParent> pendingParents_;
    std::vector<Instance> instances_;
    std::vector<int> order_;
    std::map<std::string, const json*> prefabs_;        // by file; null when unusable
    std::vector<scene_documents::Document> documents_;  // the prefabs' files, kept alive
    std::deque<json> copies_;                   // instances' roots with their own keys; stable
    std::vector<std::string> expanding_;        // the prefab files being planned, outermost first
    std::set<std::string> seen_;                // errors told
    std::map<std::string, const json*> roots_;  // each file's document, by file
    std::map<std::string, std::string> texts_;  // each file's text, read for a fault's line
    int scope_ = 0;  // where the references of the value being read resolve
};

std::string FolderOf(const std::string& path) {
    // A bare file name has an empty parent path; "." stands in for it, so that prefabs and the
    // asset table are looked for in the current folder.
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : ".";
}

}  // namespace

SceneLoadResult SceneLoader::LoadAssetsText(World& world, std::string_view text,
                                            const std::string& file) {
    SceneLoadResult r;
    json doc;
    if (!Parse(text, file, doc, r)) return r;
    // An asset file is itself the table, so the document is passed twice: as the root in which
    // lines are found and as the table to load. The text goes along because `file` need not exist
    // on disk.
    LoadAssetTableOf(world, doc, doc, file, r, &text);
    return r;
}

SceneLoadResult SceneLoader::LoadAssets(World& world, const std::string& path) {
    SceneLoadResult r;
    // Without a document the reason is in r already. The shared pointer lives until the end of
    // this statement, so the table stays valid while it is read.
    if (auto doc = scene_documents::Load(path, r)) LoadAssetTableOf(world, *doc, *doc, path, r);
    return r;
}

namespace {

// Everything about the document checked, nothing built: the scene's own assets are added
// (assets are only ever added, so the scene running meanwhile loses none). `text`, when
// given, is what the document was parsed from (else the file is read for its faults' lines).
bool PlanDocument(Planner& planner, World& world, const json& doc, const std::string& file,
                  SceneLoadResult& r, const std::string_view* text = nullptr) {
    if (doc.contains("scene") && !doc["scene"].is_string())
        r.errors.push_back({file, "", "scene", "must be a string"});
    if (doc.contains("assets")) LoadAssetTableOf(world, doc, doc["assets"], file, r, text);
    // CheckFields looks asset names up in the world's library, so the table is loaded before the
    // plan. A faulty one stops here, since its missing entries would show up again as unknown
    // assets in the fields that use them. Entries it did add stay in the library.
    if (!r.ok()) return false;
    if (text) planner.SetText(*text);
    if (!planner.Plan(doc)) return false;
    planner.CheckFields();
    return r.ok();
}

// Expects a planner for which PlanDocument returned true. Build makes the objects in the world the
// Planner was given, so `world` has to be that same one for BeginBuilding and EndBuilding to
// enclose the work.
void BuildPlan(World& world, Planner& planner) {
    world.BeginBuilding();
    planner.Build();
    world.EndBuilding();
}

void BuildDocument(World& world, const json& doc, const std::string& file, SceneLoadResult& r,
                   const std::string_view* text = nullptr) {
    Planner planner(world, file, FolderOf(file), r);
    if (PlanDocument(planner, world, doc, file, r, text)) BuildPlan(world, planner);
}

// A scene file read and checked, kept for its build: the planner points into the document.
struct PreparedFile {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // planner goes before the result and the document it refers to. A null planner means that the
    // file cannot be built, and `r` says why.
    scene_documents::Document doc;
    SceneLoadResult r;
    std::unique_ptr<Planner> planner;
};

// The file's document, parsed once per run, planned; a file registered under a name must
// still declare it, so that a file renamed inside since never loads as another scene.
std::shared_ptr<PreparedFile> PrepareFile(World& world, const std::string& path,
                                          const std::string* registeredAs) {
    // Made on the heap from the start, because the Planner keeps a reference to `r`; a
    // PreparedFile moved afterwards would leave that reference pointing at the old place.
    auto p = std::make_shared<PreparedFile>();
    SceneLoadResult& r = p->r;
    p->doc = scene_documents::Load(path, r);
    if (!p->doc) return p;
    const json& doc = *p->doc;
    if (registeredAs) {
        // The same fallback as in ReadSceneName, so that a file without "scene" compares equal to
        // the name it was registered under: hall.json is "hall" in both.
        std::string declared = fs::path(path).stem().string();
        if (doc.contains("scene") && doc["scene"].is_string())
            declared = doc["scene"].get<std::string>();
        if (declared != *registeredAs) {
            r.errors.push_back(
                {path, "", "scene",
                 fmt::format("the file declares scene \"{}\" now, not \"{}\" as when the game "
                             "started; start it again to load that scene",
                             declared, *registeredAs)});
            return p;
        }
    }
    p->planner = std::make_unique<Planner>(world, path, FolderOf(path), r);
    // Dropping the planner is the sign of failure that BuildFile and the callback in
    // RegisterFolder look for.
    if (!PlanDocument(*p->planner, world, doc, path, r)) p->planner.reset();
    return p;
}

SceneLoadResult BuildFile(World& world, const std::string& path, const std::string* registeredAs) {
    auto p = PrepareFile(world, path, registeredAs);
    if (p->planner) BuildPlan(world, *p->planner);
    // Moved out once the build is over. The planner still refers to `r`, but is not used again
    // before `p` lets go of it.
    return std::move(p->r);
}

}  // namespace

SceneLoadResult SceneLoader::BuildText(World& world, std::string_view text,
                                       const std::string& file) {
    SceneLoadResult r;
    json doc;
    if (Parse(text, file, doc, r)) BuildDocument(world, doc, file, r, &text);
    return r;
}

SceneLoadResult SceneLoader::Build(World& world, const std::string& path) {
    return BuildFile(world, path, nullptr);
}

namespace {

// A prefab file holds one "object" where a scene holds "objects".
bool IsPrefab(const json& doc) {
    // A file with both keys counts as a scene, and Plan then reports "object" as an unknown key.
    return doc.is_object() && doc.contains("object") && !doc.contains("objects");
}

// The name a scene file declares, or its file name; false (with the error) when the file
// cannot be read, is not well-formed JSON, or declares a name that is not a string. A file
// that opens with {"scene": "NAME" is named by that alone, unparsed: its faults are told
// when it loads (and by kerb check). Any other file is parsed now (the document is kept
// for its load); *prefab tells whether it holds a prefab.
bool ReadSceneName(const std::string& path, std::string& name, SceneLoadResult& r, bool& prefab,
                   int* line = nullptr) {
    // Set before anything can fail, so `name` holds the file's stem even when this returns false;
    // SceneNameOf relies on that.
    name = fs::path(path).stem().string();
    prefab = false;
    if (line) *line = 0;
    std::string text, err;
    if (!ReadFile(path, text, err)) {
        r.errors.push_back({path, "", "", err});
        return false;
    }
    if (auto declared = scene_documents::DeclaredName(text)) {
        // The line is one more than the number of newlines before the key: with "{" on the first
        // line and "scene" on the next there is one newline, so the line is 2.
        name = *declared;
        // The file opens with it: the first "scene" is the key.
        if (line)
            *line = 1 + int(std::count(text.begin(), text.begin() + text.find("\"scene\""), '\n'));
        return true;
    }
    auto doc = scene_documents::Load(path, r);
    if (!doc) return false;
    if (doc->contains("scene")) {
        const json& n = (*doc)["scene"];
        int at = scene_documents::LineOfValue(text, *doc, &n);
        if (line) *line = at;
        if (!n.is_string() || n.get<std::string>().empty()) {
            r.errors.push_back({path, "", "scene", "must be a scene name", at});
            return false;
        }
        name = n.get<std::string>();
    }
    prefab = IsPrefab(*doc);
    return true;
}

}  // namespace

std::string SceneLoader::SceneNameOf(const std::string& path) {
    std::string name;
    // The faults are dropped, so an unreadable or malformed file still gets a name, that of the
    // file itself.
    SceneLoadResult ignored;
    bool prefab;
    ReadSceneName(path, name, ignored, prefab);
    return name;
}

std::vector<std::string> SceneLoader::RegisterFolder(World& world, const std::string& folder,
                                                     SceneLoadResult* errors) {
    SceneLoadResult local;
    // Without `errors` the faults go into a local result and are lost; the returned names are then
    // the sign of what was registered.
    SceneLoadResult& r = errors ? *errors : local;
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        r.errors.push_back({folder, "", "", "no such folder of scene files"});
        return names;
    }
    fs::path assets = fs::path(folder) / "assets.json";
    // The folder's shared table goes into the world now because preparing a scene does not load
    // it: PrepareFile reads just the tables inside the scene and prefab files themselves.
    if (fs::exists(assets)) {
        auto a = LoadAssets(world, assets.string());
        r.errors.insert(r.errors.end(), a.errors.begin(), a.errors.end());
    }
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json" && e.path().filename() != "assets.json")
            files.push_back(e.path());
    if (ec) r.errors.push_back({folder, "", "", "cannot list the folder: " + ec.message()});
    // A directory iterator gives its entries in no set order. Sorting makes the order of
    // registration, and which of two files with the same scene name is kept, the same on each run.
    std::sort(files.begin(), files.end());
    // Every header is read now: a doubled or misnamed file is found at start, not when a
    // player first enters its scene.
    std::map<std::string, std::string> declaredBy;
    for (auto& f : files) {
        std::string file = f.string(), name;
        bool prefab = false;
        int line = 0;
        // A file that fails does not stop the others: its fault is in r, and its scene is not
        // registered.
        if (!ReadSceneName(file, name, r, prefab, &line)) continue;
        if (prefab) continue;  // built into the scenes that name it, never on its own
        auto [it, fresh] = declaredBy.emplace(name, file);
        if (!fresh) {
            r.errors.push_back({file, "", "scene",
                                fmt::format("scene \"{}\" is declared by {} too", name,
                                            fs::path(it->second).filename().string()),
                                line});
            continue;
        }
        // `file` and `name` are captured by value, as the callback outlives this loop. It reads
        // and plans the file when it is called, not now, so a file saved in between is taken as it
        // is then. Passing the name lets PrepareFile notice that the file declares another scene.
        world.scenes().RegisterPrepared(name, [file, name](World& w, std::string* error) {
            auto p = PrepareFile(w, file, &name);
            if (!p->planner) {
                if (error) *error = p->r.Summary();
                return SceneBuilder();
            }
            // The builder shares `p`, which keeps the document and its result alive between
            // preparing and building. It works once, since the planner is gone afterwards; another
            // build needs a new preparation. `built` has to be the world that was prepared, as the
            // planner makes its objects there.
            return SceneBuilder([p](World& built, std::string*) {
                BuildPlan(built, *p->planner);
                p->planner.reset();  // its copies and checked values, before the hooks run
                return true;
            });
        });
        names.push_back(name);
    }
    return names;
}

SceneLoadResult SceneLoader::Check(const std::string& path, const std::string& assetsFolder) {
    World scratch;
    const bool echo = Log::Echo();
    Log::SetEcho(false);  // hooks of a scratch scene are not the user's business
    SceneLoadResult r;
    // The returns below go through `done`, which puts the echo back as it was. A return that
    // skipped it would leave the log's echo off after the check.
    auto done = [&](SceneLoadResult& result) {
        Log::SetEcho(echo);
        return result;
    };
    if (fs::path(path).filename() == "assets.json") {
        auto a = LoadAssets(scratch, path);
        return done(a);
    }
    std::string text, err;
    json doc;
    if (!ReadFile(path, text, err)) {
        r.errors.push_back({path, "", "", err});
        return done(r);
    }
    if (!Parse(text, path, doc, r)) return done(r);
    // A prefab is checked in the scene folder that uses it: the nearest one up with an asset
    // table (prefabs live in a folder of their own under it).
    std::string folder = FolderOf(path);
    if (IsPrefab(doc))
        for (fs::path up = fs::path(path).parent_path(); !up.empty(); up = up.parent_path()) {
            // For scenes/prefabs/gate.json with the table at scenes/assets.json, the loop tries
            // scenes/prefabs, then scenes, and stops there. The prefab is then planned as
            // "prefabs/gate.json", the name that scenes in that folder use for it.
            if (fs::exists(up / "assets.json")) {
                folder = up.string();
                break;
            }
            // The root folder is its own parent, so without this test an absolute path with no
            // asset table above it would loop without end. A relative path ends when its parent is
            // empty.
            if (up == up.parent_path()) break;
        }
    // A copy outside any scene folder is checked against the asset table of the one named.
    fs::path assets = fs::path(folder) / "assets.json";
    if (!fs::exists(assets) && !assetsFolder.empty()) {
        folder = assetsFolder;
        assets = fs::path(folder) / "assets.json";
    }
    if (fs::exists(assets)) {
        auto a = LoadAssets(scratch, assets.string());
        r.errors.insert(r.errors.end(), a.errors.begin(), a.errors.end());
    }
    // Plan only: building would run the components' hooks.
    Planner planner(scratch, path, folder, r);
    planner.SetText(text);
    // LoadPrefab loads a prefab's own "assets" while planning it, so the table is loaded here for
    // a scene alone.
    if (IsPrefab(doc)) {
        std::string rel = fs::path(path).lexically_relative(folder).string();
        if (planner.PlanPrefab(rel.empty() ? path : rel)) planner.CheckFields();
    } else {
        if (doc.contains("assets")) {
            std::string_view whole = text;
            LoadAssetTableOf(scratch, doc, doc["assets"], path, r, &whole);
        }
        // Plan also returns false for faults that were in r before it, such as those of the asset
        // tables, so faults in fields show up once the assets are right.
        if (planner.Plan(doc)) planner.CheckFields();
    }
    return done(r);
}

}  // namespace kerb
