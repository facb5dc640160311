#include "engine/scene/scene_loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/scene/asset_shapes.h"
#include "engine/scene/mesh_table.h"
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

std::string SceneLoadResult::Summary() const {
    std::string s;
    for (auto& e : errors)
        s += e.ToString() + "\n";
    return s;
}

namespace {

bool ReadFile(const std::string& path, std::string& out, std::string& error) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read the file: " + ec.message();
        return false;
    }
    if (size > SceneLoader::kMaxFileBytes) {
        error =
            fmt::format("file too large ({} bytes, at most {})", size, SceneLoader::kMaxFileBytes);
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int LineOf(std::string_view text, size_t byte) {
    int line = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

// Refuses documents nested deeper than the limit before the parser sees them.
bool CheckDepth(std::string_view text, int limit, int& line) {
    int depth = 0;
    bool inString = false, escape = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                line = LineOf(text, i);
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

bool Parse(std::string_view text, const std::string& file, json& doc, SceneLoadResult& r) {
    int line = 0;
    if (!CheckDepth(text, SceneLoader::kMaxDepth, line)) {
        r.errors.push_back({file, "", "",
                            fmt::format("nested deeper than {} levels", SceneLoader::kMaxDepth),
                            line});
        return false;
    }
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string msg = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> keep the
        // reason
        auto colon = msg.find(": ");
        r.errors.push_back(
            {file, "", "",
             "malformed JSON: " + (colon == std::string::npos ? msg : msg.substr(colon + 2)),
             LineOf(text, e.byte > 0 ? e.byte - 1 : 0)});
        return false;
    } catch (const json::exception& e) {
        // Not a syntax error but as fatal: a number too large for a double (1e999).
        std::string msg = e.what();
        auto close = msg.find("] ");
        r.errors.push_back(
            {file, "", "",
             "malformed JSON: " + (close == std::string::npos ? msg : msg.substr(close + 2))});
        return false;
    }
    if (!doc.is_object()) {
        r.errors.push_back({file, "", "", "the file must hold a JSON object", 1});
        return false;
    }
    return true;
}

bool ReadFloats(const json& j, float* out, size_t min, size_t max, size_t& n) {
    if (!j.is_array() || j.size() < min || j.size() > max) return false;
    n = j.size();
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        if (!std::isfinite(d) || std::abs(d) > 3.4e38) return false;
        out[i] = float(d);
    }
    return true;
}

std::optional<Vec3> ReadVec3(const json& j) {
    float f[3];
    size_t n;
    if (!ReadFloats(j, f, 3, 3, n)) return std::nullopt;
    return Vec3(f[0], f[1], f[2]);
}

std::optional<Color> ReadColor(const json& j) {
    float f[4] = {0, 0, 0, 1};
    size_t n;
    if (!ReadFloats(j, f, 3, 4, n)) return std::nullopt;
    return Color{f[0], f[1], f[2], f[3]};
}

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

void LoadAssetTable(World& world, const json& table, const std::string& file, SceneLoadResult& r) {
    if (!table.is_object()) {
        r.errors.push_back({file, "", "assets", "the asset table must be an object"});
        return;
    }
    auto& lib = world.assets();
    // Textures first: materials refer to them.
    for (const char* key : {"textures", "sprites", "meshes", "sounds", "materials"}) {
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
                        r.errors.push_back({file, "", w + ".mesh",
                                            "unknown mesh " + (mn.is_string()
                                                                   ? "\"" + mn.get<std::string>() + "\""
                                                                   : mn.dump())});
                    else
                        m->mesh = mesh;
                }
            }
        }
    }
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

struct PlannedComponent {
    const TypeInfo* type = nullptr;
    const json* fields = nullptr;
    bool enabled = true;
};

struct PlannedObject {
    std::string name;
    std::string path;  // from its root, names joined by "/"
    std::string id;
    int parent = -1;
    const json* desc = nullptr;
    std::vector<PlannedComponent> components;
    SceneObject* built = nullptr;
};

class Planner {
  public:
    Planner(World& world, const std::string& file, SceneLoadResult& r)
        : world_(world), file_(file), r_(r) {}

    void Error(const std::string& object, const std::string& field, const std::string& msg) {
        if (r_.errors.size() < 200) r_.errors.push_back({file_, object, field, msg});
    }

    bool Plan(const json& doc) {
        static const std::set<std::string> topKeys = {"scene", "assets", "objects", "comment"};
        for (auto& [k, v] : doc.items())
            if (!topKeys.count(k)) Error("", k, "unknown key (scene, assets, objects, comment)");
        if (!doc.contains("objects") || !doc["objects"].is_array()) {
            Error("", "objects", "the file must have an \"objects\" list");
            return false;
        }
        for (auto& o : doc["objects"])
            PlanObject(o, -1, 1);
        ResolveParents();
        if (!r_.ok()) return false;
        for (size_t i = 0; i < objects_.size(); ++i)
            PlanComponents(int(i));
        return r_.ok();
    }

    void Build() {
        // Parents before children: the plan lists them in that order after ResolveParents.
        for (int i : order_) {
            auto& p = objects_[i];
            SceneObject* parent = p.parent >= 0 ? objects_[p.parent].built : nullptr;
            SceneObject* o = world_.CreateObject(p.name, parent);
            p.built = o;
            const json& d = *p.desc;
            if (d.contains("tag")) o->SetTag(d["tag"].get<std::string>());
            if (d.contains("layer")) o->SetLayer(d["layer"].get<int>());
            if (auto v = d.contains("position") ? ReadVec3(d["position"]) : std::nullopt)
                o->SetLocalPosition(*v);
            if (auto v = d.contains("rotation") ? ReadVec3(d["rotation"]) : std::nullopt)
                o->SetLocalEulerAngles(*v);
            if (auto v = d.contains("scale") ? ReadVec3(d["scale"]) : std::nullopt)
                o->SetLocalScale(*v);
            if (d.contains("active") && !d["active"].get<bool>()) o->SetActive(false);
        }
        std::vector<std::pair<Component*, const PlannedComponent*>> made;
        for (int i : order_)
            for (auto& pc : objects_[i].components) {
                Component* c = objects_[i].built->AddComponent(*pc.type);
                if (!pc.enabled) c->SetEnabled(false);
                made.emplace_back(c, &pc);
            }
        // Fields last, so that references to components anywhere in the file resolve.
        for (auto& [c, pc] : made) {
            if (!pc->fields) continue;
            for (auto& [name, v] : pc->fields->items()) {
                const FieldInfo* f = pc->type->FindField(name);
                Value val;
                std::string err;
                if (ToValue(*f, v, val, err, true) && !f->set(*c, val))
                    Log::Error(fmt::format("{}: {}: {}: value not accepted", file_,
                                           c->gameObject().Path(), name));
            }
        }
    }

  private:
    void PlanObject(const json& o, int parent, int depth) {
        std::string where = parent >= 0 ? objects_[parent].path + "/?" : "?";
        if (!o.is_object()) {
            Error(where, "", "an object must be a JSON object");
            return;
        }
        if (depth > SceneLoader::kMaxDepth) {
            Error(where, "children",
                  fmt::format("objects nested deeper than {}", SceneLoader::kMaxDepth));
            return;
        }
        PlannedObject p;
        if (!o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>().empty()) {
            Error(where, "name", "every object needs a non-empty name");
            return;
        }
        p.name = o["name"].get<std::string>();
        if (p.name.find('/') != std::string::npos) {
            Error(p.name, "name", "a name may not contain \"/\"");
            return;
        }
        p.desc = &o;
        p.parent = parent;
        int index = int(objects_.size());
        static const std::set<std::string> keys = {"name",   "id",         "tag",      "layer",
                                                   "active", "position",   "rotation", "scale",
                                                   "parent", "components", "children", "comment"};
        objects_.push_back(p);
        std::string path = parent >= 0 ? objects_[parent].path + "/" + p.name : p.name;
        objects_[index].path = path;
        for (auto& [k, v] : o.items())
            if (!keys.count(k)) Error(path, k, "unknown key");
        if (o.contains("id")) {
            if (!o["id"].is_string() || o["id"].get<std::string>().empty()) {
                Error(path, "id", "an id must be a non-empty string");
            } else {
                std::string id = o["id"].get<std::string>();
                if (ids_.count(id))
                    Error(path, "id",
                          fmt::format("duplicate id \"{}\" (also on {})", id,
                                      objects_[ids_[id]].path));
                else
                    ids_[id] = index;
                objects_[index].id = id;
            }
        }
        if (o.contains("tag") && !o["tag"].is_string())
            Error(path, "tag", "a tag must be a string");
        if (o.contains("layer") &&
            (!o["layer"].is_number_integer() || o["layer"].get<int64_t>() < 0 ||
             o["layer"].get<int64_t>() > 31))
            Error(path, "layer", "a layer is a whole number from 0 to 31");
        if (o.contains("active") && !o["active"].is_boolean())
            Error(path, "active", "must be true or false");
        for (const char* k : {"position", "rotation", "scale"})
            if (o.contains(k) && !ReadVec3(o[k]))
                Error(path, k, "must be [x, y, z] of finite numbers");
        if (o.contains("parent")) {
            if (parent >= 0)
                Error(path, "parent", "a nested object has its parent already");
            else if (!o["parent"].is_string())
                Error(path, "parent", "must be a path or $id");
            else
                pendingParents_.emplace_back(index, o["parent"].get<std::string>());
        }
        if (o.contains("children")) {
            if (!o["children"].is_array())
                Error(path, "children", "must be a list of objects");
            else
                for (auto& c : o["children"])
                    PlanObject(c, index, depth + 1);
        }
    }

    int Lookup(const std::string& ref) const {
        if (!ref.empty() && ref[0] == '$') {
            auto it = ids_.find(ref.substr(1));
            return it == ids_.end() ? -1 : it->second;
        }
        // By map: a file of thousands of objects and references stays linear.
        auto it = byPath_.find(ref);
        return it == byPath_.end() ? -1 : it->second;
    }

    // The first object of each path (as a walk in file order finds it).
    void IndexPaths() {
        byPath_.clear();
        for (size_t i = 0; i < objects_.size(); ++i)
            byPath_.emplace(objects_[i].path, int(i));
    }

    void ResolveParents() {
        IndexPaths();
        for (auto& [index, ref] : pendingParents_) {
            int p = Lookup(ref);
            if (p < 0) {
                Error(objects_[index].path, "parent",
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
            while (k >= 0 && depth[k] == 0) {
                if (walkOf[k] == int(i)) {
                    Error(objects_[i].path, "parent", "parent cycle");
                    return;
                }
                walkOf[k] = int(i);
                walk.push_back(k);
                k = objects_[k].parent;
            }
            int d = k >= 0 ? depth[k] : 0;
            for (auto it = walk.rbegin(); it != walk.rend(); ++it)
                depth[*it] = ++d;
            if (depth[i] > SceneLoader::kMaxDepth) {
                Error(objects_[i].path, "parent",
                      fmt::format("objects nested deeper than {}", SceneLoader::kMaxDepth));
                return;
            }
        }
        std::function<std::string(int)> pathOf = [&](int k) -> std::string {
            return objects_[k].parent < 0 ? objects_[k].name
                                          : pathOf(objects_[k].parent) + "/" + objects_[k].name;
        };
        byPath_.clear();
        for (size_t i = 0; i < objects_.size(); ++i) {
            objects_[i].path = pathOf(int(i));
            auto [it, fresh] = byPath_.emplace(objects_[i].path, int(i));
            if (!fresh)
                Error(objects_[i].path, "name",
                      "two objects with the same path; give one another name or an id");
        }
        std::vector<bool> placed(objects_.size(), false);
        std::function<void(int)> place = [&](int k) {
            if (placed[k]) return;
            if (objects_[k].parent >= 0) place(objects_[k].parent);
            placed[k] = true;
            order_.push_back(k);
        };
        for (size_t i = 0; i < objects_.size(); ++i)
            place(int(i));
    }

    void PlanComponents(int index) {
        auto& p = objects_[index];
        const json& d = *p.desc;
        if (!d.contains("components")) return;
        if (!d["components"].is_array()) {
            Error(p.path, "components", "must be a list");
            return;
        }
        for (auto& c : d["components"]) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Error(p.path, "components", "each component needs a \"type\"");
                continue;
            }
            std::string tn = c["type"].get<std::string>();
            const TypeInfo* t = TypeRegistry::Get().Find(tn);
            if (!t) {
                Error(p.path, tn, fmt::format("unknown component type \"{}\"", tn));
                continue;
            }
            if (!t->CanCreate()) {
                Error(p.path, tn,
                      fmt::format("component type \"{}\" cannot be made from data", tn));
                continue;
            }
            for (auto& [k, v] : c.items())
                if (k != "type" && k != "fields" && k != "enabled" && k != "comment")
                    Error(p.path, tn + "." + k, "unknown key (type, fields, enabled)");
            PlannedComponent pc;
            pc.type = t;
            if (c.contains("enabled")) {
                if (!c["enabled"].is_boolean())
                    Error(p.path, tn + ".enabled", "must be true or false");
                else
                    pc.enabled = c["enabled"].get<bool>();
            }
            if (c.contains("fields")) {
                if (!c["fields"].is_object()) {
                    Error(p.path, tn + ".fields", "must be an object of field values");
                } else {
                    pc.fields = &c["fields"];
                }
            }
            p.components.push_back(pc);
        }
        // Field values, now that every object's components are known... of this object at
        // least; references to later objects are checked in a second pass below.
        (void)0;
    }

  public:
    void CheckFields() {
        for (auto& p : objects_)
            for (auto& pc : p.components) {
                if (!pc.fields) continue;
                for (auto& [name, v] : pc.fields->items()) {
                    const FieldInfo* f = pc.type->FindField(name);
                    if (!f) {
                        Error(p.path, pc.type->name() + "." + name,
                              fmt::format("unknown field of {}", pc.type->name()));
                        continue;
                    }
                    Value val;
                    std::string err;
                    if (!ToValue(*f, v, val, err, false))
                        Error(p.path, pc.type->name() + "." + name, err);
                }
            }
    }

  private:
    // JSON to a field value. Without `live`, references are checked against the plan only.
    bool ToValue(const FieldInfo& f, const json& v, Value& out, std::string& err, bool live) {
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
            if (got.size() > 40) got = got.substr(0, 37) + "...";
            err = fmt::format("expected {}, got {}", want, got);
            return false;
        };
        switch (kind) {
            case ValueKind::Bool:
                if (!v.is_boolean()) return fail("true or false");
                out = Value(v.get<bool>());
                return true;
            case ValueKind::Int:
                if (!v.is_number_integer()) return fail("a whole number");
                if (v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
                    return fail("a 32-bit whole number");
                out = Value(int(v.get<int64_t>()));
                return true;
            case ValueKind::Float: {
                if (!v.is_number()) return fail("a number");
                double d = v.get<double>();
                if (!std::isfinite(d) || std::abs(d) > 3.4e38)
                    return fail("a number within float range");
                out = Value(float(d));
                return true;
            }
            case ValueKind::String:
                if (!v.is_string()) return fail("a string");
                if (v.get_ref<const std::string&>().size() > 65536)
                    return fail("a string of at most 65536 bytes");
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
                int k = Lookup(v.get<std::string>());
                if (k < 0) {
                    err = fmt::format("dangling reference: no object \"{}\" in this file",
                                      v.get<std::string>());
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
                int k = Lookup(path);
                if (k < 0) {
                    err = fmt::format("dangling reference: no object \"{}\" in this file", path);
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
                Asset* a = world_.assets().Find(f.assetKind, v.get<std::string>());
                if (!a) {
                    err = fmt::format("unknown {} \"{}\" (not in the asset table)",
                                      ToString(f.assetKind), v.get<std::string>());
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
        if (a.is_boolean())
            out = Value(a.get<bool>());
        else if (a.is_number_integer() && a.get<int64_t>() >= INT32_MIN &&
                 a.get<int64_t>() <= INT32_MAX)
            out = Value(int(a.get<int64_t>()));
        else if (a.is_number() && std::isfinite(a.get<double>()) &&
                 std::abs(a.get<double>()) < 3.4e38)
            out = Value(float(a.get<double>()));
        else if (a.is_string())
            out = Value(a.get<std::string>());
        else if (a.is_object() && a.size() == 1 && a.contains("color") && ReadColor(a["color"]))
            out = Value(*ReadColor(a["color"]));
        else if (a.is_object() && a.size() == 1 && a.contains("vector") && ReadVec3(a["vector"]))
            out = Value(*ReadVec3(a["vector"]));
        else if (a.is_object() && a.size() == 1 && a.contains("object") &&
                 a["object"].is_string()) {
            int k = Lookup(a["object"].get<std::string>());
            if (k < 0) {
                err = fmt::format("dangling reference: no object \"{}\" in this file",
                                  a["object"].get<std::string>());
                return false;
            }
            if (live) out = Value(ObjectRef(objects_[k].built));
        } else if (a.is_object() && a.size() == 2 && a.contains("asset") && a.contains("kind")) {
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
            int k = Lookup(b["target"].get<std::string>());
            if (k < 0)
                return bad(fmt::format("dangling reference: no object \"{}\" in this file",
                                       b["target"].get<std::string>()));
            std::string type =
                b.contains("type") && b["type"].is_string() ? b["type"].get<std::string>() : "";
            if (b.contains("type") && !b["type"].is_string())
                return bad("\"type\" must be a component type name");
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
                    auto probe = pc.type->Create();
                    if (!probe || !want->IsA(probe.get())) continue;
                }
                if (pc.type->FindOp(op)) found = true;
            }
            if (!found)
                return bad(fmt::format("no operation {}{}{} on object \"{}\"", type,
                                       type.empty() ? "" : ".", op, objects_[k].path));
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

    World& world_;
    const std::string& file_;
    SceneLoadResult& r_;
    std::vector<PlannedObject> objects_;
    std::map<std::string, int> ids_;
    std::map<std::string, int, std::less<>> byPath_;  // path -> first object with it
    std::vector<std::pair<int, std::string>> pendingParents_;
    std::vector<int> order_;
};

std::string FolderOf(const std::string& path) {
    fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : ".";
}

}  // namespace

SceneLoadResult SceneLoader::LoadAssetsText(World& world, std::string_view text,
                                            const std::string& file) {
    SceneLoadResult r;
    json doc;
    if (!Parse(text, file, doc, r)) return r;
    LoadAssetTable(world, doc, file, r);
    return r;
}

SceneLoadResult SceneLoader::LoadAssets(World& world, const std::string& path) {
    std::string text, err;
    if (!ReadFile(path, text, err)) {
        SceneLoadResult r;
        r.errors.push_back({path, "", "", err});
        return r;
    }
    return LoadAssetsText(world, text, path);
}

SceneLoadResult SceneLoader::BuildText(World& world, std::string_view text,
                                       const std::string& file) {
    SceneLoadResult r;
    json doc;
    if (!Parse(text, file, doc, r)) return r;
    if (doc.contains("scene") && !doc["scene"].is_string())
        r.errors.push_back({file, "", "scene", "must be a string"});
    if (doc.contains("assets")) LoadAssetTable(world, doc["assets"], file, r);
    if (!r.ok()) return r;
    Planner planner(world, file, r);
    if (!planner.Plan(doc)) return r;
    planner.CheckFields();
    if (!r.ok()) return r;
    world.BeginBuilding();
    planner.Build();
    world.EndBuilding();
    return r;
}

SceneLoadResult SceneLoader::Build(World& world, const std::string& path) {
    std::string text, err;
    if (!ReadFile(path, text, err)) {
        SceneLoadResult r;
        r.errors.push_back({path, "", "", err});
        return r;
    }
    return BuildText(world, text, path);
}

std::string SceneLoader::SceneNameOf(const std::string& path) {
    std::string text, err;
    if (ReadFile(path, text, err)) {
        int line;
        if (CheckDepth(text, kMaxDepth, line)) {
            json doc = json::parse(text, nullptr, false);
            if (doc.is_object() && doc.contains("scene") && doc["scene"].is_string())
                return doc["scene"].get<std::string>();
        }
    }
    return fs::path(path).stem().string();
}

std::vector<std::string> SceneLoader::RegisterFolder(World& world, const std::string& folder,
                                                     SceneLoadResult* errors) {
    std::vector<std::string> names;
    fs::path assets = fs::path(folder) / "assets.json";
    if (fs::exists(assets)) {
        auto r = LoadAssets(world, assets.string());
        if (errors) errors->errors.insert(errors->errors.end(), r.errors.begin(), r.errors.end());
    }
    std::error_code ec;
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".json" && e.path().filename() != "assets.json")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        std::string name = SceneNameOf(f.string());
        std::string file = f.string();
        world.scenes().Register(name, [file](World& w, std::string* error) {
            auto r = Build(w, file);
            if (!r.ok() && error) *error = r.Summary();
            return r.ok();
        });
        names.push_back(name);
    }
    return names;
}

SceneLoadResult SceneLoader::Check(const std::string& path) {
    World scratch;
    Log::SetEcho(false);  // hooks of a scratch scene are not the user's business
    SceneLoadResult r;
    fs::path assets = fs::path(FolderOf(path)) / "assets.json";
    if (fs::exists(assets) && fs::path(path).filename() != "assets.json") {
        auto a = LoadAssets(scratch, assets.string());
        r.errors.insert(r.errors.end(), a.errors.begin(), a.errors.end());
    }
    if (fs::path(path).filename() == "assets.json") {
        auto a = LoadAssets(scratch, path);
        Log::SetEcho(true);
        return a;
    }
    std::string text, err;
    if (!ReadFile(path, text, err)) {
        r.errors.push_back({path, "", "", err});
        Log::SetEcho(true);
        return r;
    }
    // Parse and plan only: building would run the components' hooks.
    json doc;
    if (Parse(text, path, doc, r)) {
        if (doc.contains("assets")) LoadAssetTable(scratch, doc["assets"], path, r);
        Planner planner(scratch, path, r);
        if (planner.Plan(doc)) planner.CheckFields();
    }
    Log::SetEcho(true);
    return r;
}

}  // namespace kerb
