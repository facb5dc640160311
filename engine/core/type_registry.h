#pragma once
// One table per component type: its fields and its operations by name. It serves named
// messages, delayed calls, routines started by name, scene-data bindings, building
// components from scene data, traces and scripted calls.
//
// Each type declares its members once, in its class (KERB_DECLARE, engine/core/declare.h);
// its folder's registration function adds it: registry.Add<Timer>().
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/declare.h"
#include "engine/core/name.h"
#include "engine/core/routine.h"
#include "engine/core/value_traits.h"

namespace kerb {

class Component;
class Collider;
struct Collision;

// Which hooks a type overrides; the engine calls only those.
enum Hook : uint32_t {
    kHookCreate = 1u << 0,
    kHookEnable = 1u << 1,
    kHookDisable = 1u << 2,
    kHookStart = 1u << 3,
    kHookUpdate = 1u << 4,
    kHookLateUpdate = 1u << 5,
    kHookFixedUpdate = 1u << 6,
    kHookTriggerEnter = 1u << 7,
    kHookTriggerStay = 1u << 8,
    kHookTriggerExit = 1u << 9,
    kHookCollisionEnter = 1u << 10,
    kHookCollisionExit = 1u << 11,
    kHookBecameVisible = 1u << 12,
    kHookBecameInvisible = 1u << 13,
    kHookDestroy = 1u << 14,
};

struct FieldInfo {
    std::string name;
    FieldRole role = FieldRole::Designer;  // State: computed, never set by a scene
    bool IsState() const { return role == FieldRole::State; }
    ValueKind kind = ValueKind::None;
    ValueKind elementKind = ValueKind::None;    // for lists
    AssetKind assetKind = AssetKind::Material;  // for assets (or lists of them)
    // For component references: whether a component fits, and the type's name for errors.
    bool (*accepts)(const Component*) = nullptr;
    std::string targetType;
    bool isEvent = false;  // a list of bindings (target, type, operation, argument)
    // For plain records (and lists of them): the record's members in declaration order. A
    // record travels through Value as the list of its members' values.
    std::shared_ptr<const std::vector<FieldInfo>> record;
    std::function<Value(const Component&)> get;
    // False when the value is of the wrong kind; the field is then unchanged.
    std::function<bool(Component&, const Value&)> set;
};

enum class CallResult { Ok, NoSuchOperation, BadArgument };

struct OpInfo {
    std::string name;
    uint64_t hash = 0;
    // Either form may be missing. A routine operation starts a routine on the component.
    std::function<Value(Component&)> call0;
    std::function<bool(Component&, const Value&, Value& result)> call1;
    ValueKind argKind = ValueKind::None;
    bool returnsRoutine0 = false, returnsRoutine1 = false;
    std::function<Routine(Component&)> routine0;
    std::function<bool(Component&, const Value&, Routine& out)> routine1;
    // The same calls for callers that want no result (messages, delayed calls): no Value is
    // made or destroyed, and no std::function is in the way. Set with call0 / call1.
    void (*run0)(const OpInfo&, Component&) = nullptr;
    bool (*run1)(const OpInfo&, Component&, const Value&) = nullptr;
    alignas(void*) unsigned char run0Data[2 * sizeof(void*)] = {};  // the member pointer
    alignas(void*) unsigned char run1Data[2 * sizeof(void*)] = {};
};

class TypeInfo {
  public:
    explicit TypeInfo(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    uint32_t hooks() const { return hooks_; }
    const TypeInfo* base() const { return base_; }
    bool IsA(const Component* c) const { return isA_ && isA_(c); }
    // The same for a component of a known type `own` (an attached one's), mostly without
    // a dynamic_cast.
    bool IsA(const Component* c, const TypeInfo& own) const {
        if (HasLine() && own.HasLine()) return own.DescendsFrom(*this);
        return IsA(c);
    }

    // Whether every instance of exactly this type is a `t`: its line of classes holds t's
    // class at t's depth. Only for types whose lines are known (HasLine): a class with
    // several bases, or a virtual or non-public one, has none, and dynamic_cast decides.
    bool HasLine() const { return !line_.empty(); }
    // The classes between it and the root of its line (Component's is 0).
    uint32_t depth() const { return depth_; }
    bool DescendsFrom(const TypeInfo& t) const {
        return t.depth_ < line_.size() && line_[t.depth_] == t.line_.back();
    }
    // Reads the line from the type's run-time type information (once, as the table is made).
    void ReadLine(const std::type_info& type);
    bool CanCreate() const { return bool(create_); }
    // Out of line: a null unique_ptr<Component> needs the whole class, which this header
    // leaves out so that it stands alone.
    std::unique_ptr<Component> Create() const;
    std::unique_ptr<Component> Clone(const Component& c) const;

    // Walks the base types too; nullptr when unknown. The type's own table is probed inline:
    // every named message and call starts here.
    const OpInfo* FindOp(uint64_t hash) const {
        if (!table_.empty())
            for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
                const OpInfo* op = table_[i];
                if (!op) break;
                if (op->hash == hash) return op;
            }
        return base_ ? base_->FindOp(hash) : nullptr;
    }
    const OpInfo* FindOp(std::string_view name) const { return FindOp(HashName(name)); }
    const FieldInfo* FindField(std::string_view name) const;
    // Own fields after the base's, in declaration order.
    std::vector<const FieldInfo*> AllFields() const;
    std::vector<const OpInfo*> AllOps() const;

    // Building (TypeBuilder).
    void SetName(std::string n) { name_ = std::move(n); }
    void SetBase(const TypeInfo* b) { base_ = b; }
    // Both throw std::logic_error on a name the declaration gives twice (an operation's
    // zero- and one-argument forms may share one).
    OpInfo& OpSlot(std::string_view name, int arguments);
    FieldInfo& AddField(std::string name);

    uint32_t hooks_ = 0;
    std::function<std::unique_ptr<Component>()> create_;
    std::function<std::unique_ptr<Component>(const Component&)> clone_;
    bool (*isA_)(const Component*) = nullptr;
    bool described_ = false;  // its declaration has been read into the table
    // A type's own limits on a field's value beyond its kind (a mass above 0): what is
    // wrong with it, or "" when it will do. From a static KerbCheckField(name, value).
    std::string (*checkField_)(std::string_view field, const Value& value) = nullptr;
    std::string CheckField(std::string_view field, const Value& value) const {
        for (const TypeInfo* t = this; t; t = t->base_)
            if (t->checkField_)
                if (std::string bad = t->checkField_(field, value); !bad.empty()) return bad;
        return {};
    }

  private:
    void Rehash();
    // The numbers of the classes it descends through, the root's first and its own last.
    std::vector<uint32_t> line_;
    uint32_t depth_ = 0;  // line_.size() - 1
    std::string name_;
    const TypeInfo* base_ = nullptr;
    std::deque<FieldInfo> fields_;  // stable addresses
    std::vector<std::unique_ptr<OpInfo>> ops_;
    // Open addressing on the name hash: a call by name is one or two probes.
    std::vector<const OpInfo*> table_;
    uint64_t mask_ = 0;
};

template <class T>
TypeInfo& TypeOf();

// T has a KERB_DECLARE of its own (a derived type without one would see its base's).
template <class T>
concept Declared = requires {
    typename T::KerbSelf;
}
&&std::is_same_v<typename T::KerbSelf, T>;

// The types known by name: what scene files, scripts and `kerb types` can name. Each folder
// adds its own in one function (RegisterCarTypes, ...), called by the game and by the tests.
class TypeRegistry {
  public:
    static TypeRegistry& Get();
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;
    void Index(TypeInfo* t);  // by its current name; throws if another type holds it

    // Reads T's declaration into its table (once) and makes it known by name.
    template <class T>
    const TypeInfo& Add();
    // Reads T's declaration into its table (once), without making it known by name.
    template <class T>
    static TypeInfo& Describe();

  private:
    static void CheckBases(const TypeInfo& derived, const TypeInfo& base);
    std::vector<TypeInfo*> types_;
};

std::string DemangledName(const std::type_info& ti);

namespace detail {
template <class T, class Base, class R, class... A>
constexpr bool Overrides(R (Base::*)(A...)) {
    return !std::is_same_v<Base, Component>;
}
// Whether &T::Hook has the hook's signature: a member of that name with other parameters,
// const or static hides Component's hook instead of overriding it, so it would never run.
template <class M, class Sig>
inline constexpr bool kIsHook = false;
template <class C, class R, class... A>
inline constexpr bool kIsHook<R (C::*)(A...), R(A...)> = true;
template <class C, class R, class... A>
inline constexpr bool kIsHook<R (C::*)(A...) noexcept, R(A...)> = true;
}  // namespace detail

#define KERB_HOOK_(hook, sig, bit)                                                             \
    static_assert(requires { &T::hook; },                                                      \
                  #hook " of this component is not public, or has overloads: the engine finds " \
                  "hooks by name, so override each as one public member");                     \
    if constexpr (requires { &T::hook; }) {                                                    \
        static_assert(detail::kIsHook<decltype(&T::hook), sig>,                                \
                      #hook " of this component does not override Component::" #hook           \
                      " (other parameters, const or static): the engine would never call it. " \
                      "Declare it `" #sig "` with the name " #hook " and `override`, as "      \
                      "listed in engine/core/component.h");                                    \
        if constexpr (detail::kIsHook<decltype(&T::hook), sig>)                                \
            if (detail::Overrides<T>(&T::hook)) m |= bit;                                      \
    }

template <class T>
uint32_t HookMaskOf() {
    // A hook is overridden when &T::Hook names a member of a class other than Component.
    uint32_t m = 0;
    KERB_HOOK_(OnCreate, void(), kHookCreate)
    KERB_HOOK_(OnEnable, void(), kHookEnable)
    KERB_HOOK_(OnDisable, void(), kHookDisable)
    KERB_HOOK_(OnStart, void(), kHookStart)
    KERB_HOOK_(OnUpdate, void(), kHookUpdate)
    KERB_HOOK_(OnLateUpdate, void(), kHookLateUpdate)
    KERB_HOOK_(OnFixedUpdate, void(), kHookFixedUpdate)
    KERB_HOOK_(OnTriggerEnter, void(Collider&), kHookTriggerEnter)
    KERB_HOOK_(OnTriggerStay, void(Collider&), kHookTriggerStay)
    KERB_HOOK_(OnTriggerExit, void(Collider&), kHookTriggerExit)
    KERB_HOOK_(OnCollisionEnter, void(const Collision&), kHookCollisionEnter)
    KERB_HOOK_(OnCollisionExit, void(const Collision&), kHookCollisionExit)
    KERB_HOOK_(OnBecameVisible, void(), kHookBecameVisible)
    KERB_HOOK_(OnBecameInvisible, void(), kHookBecameInvisible)
    KERB_HOOK_(OnDestroy, void(), kHookDestroy)
    return m;
}
#undef KERB_HOOK_

// The table of T, made on first use (whichever comes first: registration or use).
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo* info = [] {
        auto* t = new TypeInfo(DemangledName(typeid(T)));  // lives for the whole run
        t->hooks_ = HookMaskOf<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            t->create_ = [] { return std::unique_ptr<Component>(new T()); };
        if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>)
            t->clone_ = [](const Component& c) {
                return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
            };
        t->isA_ = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        t->ReadLine(typeid(T));
        return t;
    }();
    return *info;
}

template <class T>
struct FieldDescriber {
    static void Describe(FieldInfo& f) {
        static_assert(kIsValueType<T>, KERB_VALUE_TYPE_ERROR_);
        if constexpr (kIsValueType<T>) f.kind = ValueTraits<T>::kind;
    }
};
template <class T>
struct FieldDescriber<Ref<T>> {
    static void Describe(FieldInfo& f) {
        f.kind = ValueKind::Component;
        f.accepts = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        f.targetType = TypeOf<T>().name();
    }
};
template <class T>
requires std::is_base_of_v<Asset, T>
struct FieldDescriber<T*> {
    static void Describe(FieldInfo& f) {
        f.kind = ValueKind::Asset;
        f.assetKind = T::kKind;
    }
};
template <class T>
struct FieldDescriber<std::vector<T>> {
    static void Describe(FieldInfo& f) {
        FieldInfo e;
        FieldDescriber<T>::Describe(e);
        f.kind = ValueKind::List;
        f.elementKind = e.kind;
        f.assetKind = e.assetKind;
        f.accepts = e.accepts;
        f.targetType = e.targetType;
        f.record = e.record;
    }
};

// A plain record declared with KERB_RECORD: scene data gives it as an object of its
// members, and it travels through Value as the list of its members' values.
template <class R>
requires Record<R>
struct FieldDescriber<R> {
    struct Members {
        std::vector<FieldInfo> list;
        template <class F>
        void Field(const char* name, F R::*, FieldRole role = FieldRole::Designer) {
            FieldInfo f;
            f.name = name;
            f.role = role;
            FieldDescriber<F>::Describe(f);
            list.push_back(std::move(f));
        }
    };
    static void Describe(FieldInfo& f) {
        f.kind = ValueKind::List;
        static const auto members = [] {
            Members m;
            R::KerbDescribe(m);
            return std::make_shared<const std::vector<FieldInfo>>(std::move(m.list));
        }();
        f.record = members;
    }
};

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T>);
        // Read the base's declaration too: a base never registered by itself would
        // otherwise lend the type no fields or operations.
        info_.SetBase(&TypeRegistry::Describe<B>());
        return *this;
    }

    template <class F>
    TypeBuilder& Field(const char* name, F T::*member, FieldRole role = FieldRole::Designer) {
        static_assert(kIsValueType<F>, KERB_VALUE_TYPE_ERROR_);
        if constexpr (kIsValueType<F>) {
            FieldInfo& f = info_.AddField(name);
            f.role = role;
            FieldDescriber<F>::Describe(f);
            f.get = [member](const Component& c) {
                return ValueTraits<F>::To(static_cast<const T&>(c).*member);
            };
            f.set = [member](Component& c, const Value& v) {
                return ValueTraits<F>::From(v, static_cast<T&>(c).*member);
            };
        }
        return *this;
    }

    // A field read and written through accessors (so that a change can be noticed).
    template <class G, class C1, class S, class C2>
    TypeBuilder& Property(const char* name, G (C1::*getter)() const, void (C2::*setter)(S),
                          FieldRole role = FieldRole::Designer) {
        using F = ArgType<G>;
        static_assert(kIsValueType<F>, KERB_VALUE_TYPE_ERROR_);
        if constexpr (kIsValueType<F>) {
            FieldInfo& f = info_.AddField(name);
            f.role = role;
            FieldDescriber<F>::Describe(f);
            f.get = [getter](const Component& c) {
                return ValueTraits<F>::To((static_cast<const T&>(c).*getter)());
            };
            f.set = [setter](Component& c, const Value& v) {
                F x{};
                if (!ValueTraits<F>::From(v, x)) return false;
                (static_cast<T&>(c).*setter)(x);
                return true;
            };
        }
        return *this;
    }

    template <class R, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& Op(const char* name, R (C::*fn)()) {
        return Op0<R>(name, [fn](T& t) -> R { return (t.*fn)(); });
    }
    template <class R, class C>
    requires std::is_base_of_v<C, T> TypeBuilder& Op(const char* name, R (C::*fn)() const) {
        return Op0<R>(name, [fn](T& t) -> R { return (t.*fn)(); });
    }
    template <class R, class C, class A>
    requires std::is_base_of_v<C, T> TypeBuilder& Op(const char* name, R (C::*fn)(A)) {
        return Op1<R, ArgType<A>>(name,
                                  [fn](T& t, const ArgType<A>& a) -> R { return (t.*fn)(a); });
    }
    template <class R, class C, class A>
    requires std::is_base_of_v<C, T> TypeBuilder& Op(const char* name, R (C::*fn)(A) const) {
        return Op1<R, ArgType<A>>(name,
                                  [fn](T& t, const ArgType<A>& a) -> R { return (t.*fn)(a); });
    }

    TypeInfo& info() { return info_; }

  private:
    template <class R, class F>
    TypeBuilder& Op0(const char* name, F f) {
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine> || kIsValueType<ArgType<R>>,
                      KERB_VALUE_TYPE_ERROR_);
        OpInfo& op = info_.OpSlot(name, 0);
        if constexpr (std::is_same_v<R, Routine>) {
            op.returnsRoutine0 = true;
            op.routine0 = [f](Component& c) { return f(static_cast<T&>(c)); };
        } else {
            op.call0 = [f](Component& c) -> Value {
                if constexpr (std::is_void_v<R>) {
                    f(static_cast<T&>(c));
                    return {};
                } else {
                    return ValueTraits<ArgType<R>>::To(f(static_cast<T&>(c)));
                }
            };
            Store(op.run0Data, f);
            op.run0 = [](const OpInfo& o, Component& c) {
                (void)Stored<F>(o.run0Data)(static_cast<T&>(c));
            };
        }
        return *this;
    }

    // The small, trivially copyable closures of Op0 / Op1 live inside the OpInfo.
    template <class F>
    static void Store(unsigned char* data, const F& f) {
        static_assert(sizeof(F) <= 2 * sizeof(void*) && alignof(F) <= alignof(void*) &&
                      std::is_trivially_copyable_v<F>);
        new (data) F(f);
    }
    template <class F>
    static const F& Stored(const unsigned char* data) {
        return *std::launder(reinterpret_cast<const F*>(data));
    }

    template <class R, class Arg, class F>
    TypeBuilder& Op1(const char* name, F f) {
        static_assert(kIsValueType<Arg>, KERB_VALUE_TYPE_ERROR_);
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine> || kIsValueType<ArgType<R>>,
                      KERB_VALUE_TYPE_ERROR_);
        OpInfo& op = info_.OpSlot(name, 1);
        op.argKind = ValueTraits<Arg>::kind;
        if constexpr (std::is_same_v<R, Routine>) {
            op.returnsRoutine1 = true;
            op.routine1 = [f](Component& c, const Value& v, Routine& out) {
                Arg a{};
                if (!ValueTraits<Arg>::From(v, a)) return false;
                out = f(static_cast<T&>(c), a);
                return true;
            };
        } else {
            op.call1 = [f](Component& c, const Value& v, Value& result) {
                Arg a{};
                if (!ValueTraits<Arg>::From(v, a)) return false;
                if constexpr (std::is_void_v<R>) {
                    f(static_cast<T&>(c), a);
                } else {
                    result = ValueTraits<ArgType<R>>::To(f(static_cast<T&>(c), a));
                }
                return true;
            };
            Store(op.run1Data, f);
            op.run1 = [](const OpInfo& o, Component& c, const Value& v) {
                Arg a{};
                if (!ValueTraits<Arg>::From(v, a)) return false;
                (void)Stored<F>(o.run1Data)(static_cast<T&>(c), a);
                return true;
            };
        }
        return *this;
    }

    TypeInfo& info_;
};

template <class T>
const TypeInfo& TypeRegistry::Add() {
    TypeInfo& t = Describe<T>();
    Index(&t);
    return t;
}

template <class T>
TypeInfo& TypeRegistry::Describe() {
    TypeInfo& t = TypeOf<T>();
    if (!t.described_) {
        t.described_ = true;
        if constexpr (Declared<T>) {
            t.SetName(DemangledName(typeid(T)));
            TypeBuilder<T> builder(t);
            T::KerbDescribe(builder);
            if constexpr (requires(std::string_view n, const Value& v) {
                              { T::KerbCheckField(n, v) } -> std::same_as<std::string>;
                          })
                t.checkField_ = &T::KerbCheckField;
        } else {
            // Only the base of every component goes without a declaration of its own.
            static_assert(std::is_same_v<T, Component>,
                          "this component has no KERB_DECLARE of its own, or its KERB_DECLARE "
                          "names another class: each declares itself, KERB_DECLARE(ThisClass, "
                          "...), with KERB_BASE(Base) for a declared base (docs/engine.md)");
        }
    }
    return t;
}

}  // namespace kerb
