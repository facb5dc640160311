/*
 * Reads a Value back as a plain C++ type, or turns it into text for traces and errors. The numeric
 * reads report success by their result and write the argument on a match alone, so a caller can
 * preset a default. Value::kind() is the variant's index, so the switches here rely on ValueKind
 * keeping the same order as the variant's types.
 */
#include "engine/core/value.h"

#include <fmt/format.h>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/scene_object.h"

namespace kerb {

const char* ToString(ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Color:
            return "colour";
        case ValueKind::Vec2:
            return "vector2";
        case ValueKind::Vec3:
            return "vector";
        case ValueKind::Object:
            return "scene object";
        case ValueKind::Component:
            return "component";
        case ValueKind::Asset:
            return "asset";
        case ValueKind::List:
            return "list";
    }
    return "?";
}

bool Value::ToBool(bool& out) const {
    if (auto* b = As<bool>()) {
        out = *b;
        return true;
    }
    return false;
}

bool Value::ToInt(int& out) const {
    if (auto* i = As<int>()) {
        out = *i;
        return true;
    }
    return false;
}

// Tries float first, then converts an int: a value holding 3 reads as 3.0f, while ToInt refuses a
// float. Ints beyond 2^24 may be rounded, as a float has 24 bits of precision.
bool Value::ToFloat(float& out) const {
    if (auto* f = As<float>()) {
        out = *f;
        return true;
    }
    if (auto* i = As<int>()) {
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}

// The dereferences need no null check, because the case taken proves which type As will find.
// Strings come out without quotes.
std::string Value::ToText() const {
    switch (kind()) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return *As<bool>() ? "true" : "false";
        case ValueKind::Int:
            return fmt::format("{}", *As<int>());
        case ValueKind::Float:
            return fmt::format("{}", *As<float>());
        case ValueKind::String:
            return *As<std::string>();
        case ValueKind::Color: {
            auto c = *As<Color>();
            return fmt::format("rgba({}, {}, {}, {})", c.r, c.g, c.b, c.a);
        }
        case ValueKind::Vec2: {
            auto v = *As<Vec2>();
            return fmt::format("({}, {})", v.x, v.y);
        }
        case ValueKind::Vec3: {
            auto v = *As<Vec3>();
            return fmt::format("({}, {}, {})", v.x, v.y, v.z);
        }
        case ValueKind::Object: {
            auto* o = As<ObjectRef>()->get();
            return o ? o->Path() : "null";
        }
        case ValueKind::Component: {
            auto* c = As<ComponentRef>()->get();
            return c ? c->gameObject().Path() + ":" + c->TypeName() : "null";
        }
        case ValueKind::Asset: {
            auto* a = *As<Asset*>();
            return a ? a->name() : "null";
        }
        case ValueKind::List: {
            std::string s = "[";
            for (auto& v : *As<List>()) {
                if (s.size() > 1) s += ", ";
                s += v.ToText();
            }
            return s + "]";
        }
    }
    return "?";
}

// Kinds must match before contents are compared, so Int 1 and Float 1.0 are unequal although
// ToFloat reads both as 1.
bool operator==(const Value& a, const Value& b) {
    return a.v_ == b.v_;
}

}  // namespace kerb
