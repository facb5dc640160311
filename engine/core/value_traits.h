/*
 * Converts between C++ types and Value through ValueTraits specialisations picked at compile time.
 * To wraps a value; From checks the kind held, then writes the result and returns true, or returns
 * false and leaves the output as it was. Vectors and records go through the traits of their
 * elements and members, so types may nest and one bad element fails the whole read. kIsValueType
 * lets other code ask beforehand whether a type has such traits.
 */
#pragma once
// How C++ field and argument types map onto `Value`.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/value.h"

namespace kerb {

class Component;
class TypeInfo;

// Left without a body, so that naming kind on a type with no specialisation fails in a way
// kIsValueType can detect.
template <class T>
struct ValueTraits;  // kind, To(const T&) -> Value, From(const Value&, T&) -> bool

// A plain record declared with KERB_RECORD (engine/core/declare.h).
template <class T>
concept Record = requires {
    T::kKerbRecord;
};

template <>
struct ValueTraits<Value> {
    static constexpr ValueKind kind = ValueKind::None;  // anything
    static Value To(const Value& v) { return v; }
    static bool From(const Value& v, Value& out) {
        out = v;
        return true;
    }
};

template <>
struct ValueTraits<bool> {
    static constexpr ValueKind kind = ValueKind::Bool;
    static Value To(bool v) { return Value(v); }
    static bool From(const Value& v, bool& out) { return v.ToBool(out); }
};

template <>
struct ValueTraits<int> {
    static constexpr ValueKind kind = ValueKind::Int;
    static Value To(int v) { return Value(v); }
    static bool From(const Value& v, int& out) { return v.ToInt(out); }
};

template <>
struct ValueTraits<float> {
    static constexpr ValueKind kind = ValueKind::Float;
    static Value To(float v) { return Value(v); }
    static bool From(const Value& v, float& out) { return v.ToFloat(out); }
};

template <>
struct ValueTraits<std::string> {
    static constexpr ValueKind kind = ValueKind::String;
    static Value To(const std::string& v) { return Value(v); }
    static bool From(const Value& v, std::string& out) {
        if (auto* s = v.As<std::string>()) {
            out = *s;
            return true;
        }
        return false;
    }
};

template <class T>
struct SimpleTraits {
    static Value To(const T& v) { return Value(v); }
    static bool From(const Value& v, T& out) {
        if (auto* p = v.As<T>()) {
            out = *p;
            return true;
        }
        return false;
    }
};
template <>
struct ValueTraits<Color> : SimpleTraits<Color> {
    static constexpr ValueKind kind = ValueKind::Color;
};
template <>
struct ValueTraits<Vec2> : SimpleTraits<Vec2> {
    static constexpr ValueKind kind = ValueKind::Vec2;
};
template <>
struct ValueTraits<Vec3> : SimpleTraits<Vec3> {
    static constexpr ValueKind kind = ValueKind::Vec3;
    // Hides the base version to accept a Vec2 as well, with z set to 0: (2, 5) reads as (2, 5, 0).
    static bool From(const Value& v, Vec3& out) {
        if (auto* p = v.As<Vec3>()) {
            out = *p;
            return true;
        }
        if (auto* p = v.As<Vec2>()) {
            out = Vec3(p->x, p->y, 0);
            return true;
        }
        return false;
    }
};
template <>
struct ValueTraits<ObjectRef> {
    static constexpr ValueKind kind = ValueKind::Object;
    static Value To(const ObjectRef& v) { return Value(v); }
    static bool From(const Value& v, ObjectRef& out) {
        if (auto* p = v.As<ObjectRef>()) {
            out = *p;
            return true;
        }
        if (v.IsNone()) {
            out = nullptr;
            return true;
        }
        return false;
    }
};
template <>
struct ValueTraits<SceneObject*> {
    static constexpr ValueKind kind = ValueKind::Object;
    static Value To(SceneObject* v) { return Value(ObjectRef(v)); }
    // Reads through ObjectRef to get the same rules, None included. The pointer is resolved once,
    // here, so unlike the reference it does not turn null when the object is destroyed later.
    static bool From(const Value& v, SceneObject*& out) {
        ObjectRef r;
        if (!ValueTraits<ObjectRef>::From(v, r)) return false;
        out = r.get();
        return true;
    }
};

// Component references: Ref<T> and T*.
template <class T>
struct ValueTraits<Ref<T>> {
    static constexpr ValueKind kind = ValueKind::Component;
    static Value To(const Ref<T>& v) { return Value(ComponentRef(v.get())); }
    // Succeeds with null for None and for a reference that resolves to nothing; fails for another
    // kind of value or a component of the wrong class.
    static bool From(const Value& v, Ref<T>& out) {
        if (v.IsNone()) {
            out = nullptr;
            return true;
        }
        auto* p = v.As<ComponentRef>();
        if (!p) return false;
        Component* c = p->get();
        if (!c) {
            out = nullptr;
            return true;
        }
        // The value records just that it holds a component, so the class is checked at run time; a
        // class derived from T passes.
        T* t = dynamic_cast<T*>(c);
        if (!t) return false;
        out = Ref<T>(t);
        return true;
    }
    using Target = T;
};

template <class T>
requires std::is_base_of_v<Asset, T>
struct ValueTraits<T*> {
    static constexpr ValueKind kind = ValueKind::Asset;
    static Value To(T* v) { return Value(static_cast<Asset*>(v)); }
    static bool From(const Value& v, T*& out) {
        if (v.IsNone()) {
            out = nullptr;
            return true;
        }
        auto* p = v.As<Asset*>();
        if (!p) return false;
        if (*p == nullptr) {
            out = nullptr;
            return true;
        }
        // This comparison is what makes the static_cast below valid. An asset of another kind is
        // refused and out keeps its value.
        if ((*p)->kind() != T::kKind) return false;
        out = static_cast<T*>(*p);
        return true;
    }
    static constexpr AssetKind assetKind = T::kKind;
};

template <class T>
requires std::is_enum_v<T>
struct ValueTraits<T> {
    static constexpr ValueKind kind = ValueKind::Int;
    static Value To(T v) { return Value(static_cast<int>(v)); }
    static bool From(const Value& v, T& out) {
        int i;
        if (!v.ToInt(i)) return false;
        out = static_cast<T>(i);
        return true;
    }
};

template <class T>
struct ValueTraits<std::vector<T>> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value To(const std::vector<T>& v) {
        Value::List l;
        l.reserve(v.size());
        for (const auto& e : v)
            l.push_back(ValueTraits<T>::To(e));
        return Value(std::move(l));
    }
    // Builds into tmp and hands it over once the last element has been read. Reading [1, 2.5, 3]
    // into a vector<int> stops at 2.5 and leaves out unchanged.
    static bool From(const Value& v, std::vector<T>& out) {
        auto* l = v.As<Value::List>();
        if (!l) return false;
        std::vector<T> tmp(l->size());
        for (size_t i = 0; i < l->size(); ++i) {
            // A local is read into rather than tmp[i], because an element of std::vector<bool> is
            // a proxy that cannot bind to bool&.
            T e{};
            if (!ValueTraits<T>::From((*l)[i], e)) return false;
            tmp[i] = std::move(e);
        }
        out = std::move(tmp);
        return true;
    }
    using Element = T;
};

// Whether T can be a field, a record's member, or an operation's argument or result.
template <class T>
inline constexpr bool kIsValueType = requires { ValueTraits<T>::kind; };
// The vector traits exist for whatever T, so the test above would accept a vector<double>. Asking
// about the element refuses it, and vectors of vectors recurse down to the innermost type.
template <class T>
inline constexpr bool kIsValueType<std::vector<T>> = kIsValueType<T>;

// Said by the compiler for a type that is none of those (a double, an unsigned, a T* of a
// component), rather than an incomplete ValueTraits deep inside the registry.
#define KERB_VALUE_TYPE_ERROR_                                                               \
    "this type cannot be a field, record member, operation argument or result: use bool, " \
    "int, float, std::string, Color, Vec2, Vec3, ObjectRef, SceneObject*, Ref<T> (not T*) " \
    "for a component, an asset pointer (Material*, Texture*, Sprite*, Mesh*, AudioClip*), " \
    "an enum, Event, a KERB_RECORD struct, or a std::vector of these (float for double, int " \
    "for unsigned). The list: docs/engine.md, \"Declaring a component\""

namespace detail {
// Visitor for KerbDescribe: a Field call appends one member's value, so the order of those calls
// is the order of the data.
template <class R>
struct RecordWriter {
    const R& record;
    Value::List list;
    template <class F, class... Role>
    void Field(const char*, F R::*m, Role...) {
        static_assert(kIsValueType<F>, KERB_VALUE_TYPE_ERROR_);
        // Testing again keeps a refused type from instantiating its traits as well, which would
        // add a second error to the assertion's message.
        if constexpr (kIsValueType<F>) list.push_back(ValueTraits<F>::To(record.*m));
    }
};
template <class R>
struct RecordReader {
    const Value::List& list;
    R record{};
    size_t next = 0;
    bool ok = true;
    template <class F, class... Role>
    void Field(const char*, F R::*m, Role...) {
        // Once a member fails, ok stays false and later members are not read. next still advances,
        // so it ends as the number of members.
        if constexpr (kIsValueType<F>)
            ok = ok && next < list.size() && ValueTraits<F>::From(list[next], record.*m);
        ++next;
    }
};
}  // namespace detail

// A record travels through Value as the list of its members' values, in declaration order.
template <class R>
requires Record<R>
struct ValueTraits<R> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value To(const R& r) {
        detail::RecordWriter<R> w{r, {}};
        R::KerbDescribe(w);
        return Value(std::move(w.list));
    }
    static bool From(const Value& v, R& out) {
        auto* l = v.As<Value::List>();
        if (!l) return false;
        detail::RecordReader<R> r{*l};
        R::KerbDescribe(r);
        // Both wrong lengths are caught: with three members, a list of two fails in Field when
        // next is 2, and a list of four leaves next at 3.
        if (!r.ok || r.next != l->size()) return false;
        out = std::move(r.record);
        return true;
    }
};

// Strips const and references, so an argument declared const std::string& finds the traits of
// std::string.
template <class T>
using ArgType = std::remove_cvref_t<T>;

}  // namespace kerb
