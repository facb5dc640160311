#pragma once
// The one argument type of calls by name and of fields in scene data.
#include <string>
#include <variant>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Asset;

enum class ValueKind {
    None,
    Bool,
    Int,
    Float,
    String,
    Color,
    Vec2,
    Vec3,
    Object,
    Component,
    Asset,
    List
};

const char* ToString(ValueKind kind);

class Value {
  public:
    using List = std::vector<Value>;

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(i) {}
    Value(float f) : v_(f) {}
    Value(double d) : v_(static_cast<float>(d)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Color c) : v_(c) {}
    Value(Vec2 v) : v_(v) {}
    Value(Vec3 v) : v_(v) {}
    Value(ObjectRef o) : v_(o) {}
    Value(SceneObject* o) : v_(ObjectRef(o)) {}
    Value(ComponentRef c) : v_(c) {}
    Value(Asset* a) : v_(a) {}
    Value(List l) : v_(std::move(l)) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool IsNone() const { return kind() == ValueKind::None; }

    // Exact reads; nullptr when the value holds another kind.
    template <class T>
    const T* As() const {
        return std::get_if<T>(&v_);
    }
    // Numeric reads accept int for float; others must match.
    bool ToBool(bool& out) const;
    bool ToInt(int& out) const;
    bool ToFloat(float& out) const;

    std::string ToText() const;  // readable form for traces and errors

    friend bool operator==(const Value& a, const Value& b);

  private:
    std::variant<std::monostate, bool, int, float, std::string, Color, Vec2, Vec3, ObjectRef,
                 ComponentRef, Asset*, List>
        v_;
};

// The none value, made at compile time: a default argument that refers to it builds and
// destroys no Value per call.
inline constinit const Value kNoValue{};

}  // namespace kerb
