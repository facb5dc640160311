#pragma once
// A component's or a record's members, named once, next to them:
//
//   class Timer : public Component {
//     public:
//       float timeToWin = 0;
//       bool isRunning = false;
//       void StartTimer(float time);
//       void StartTimer();
//       void StopTimer();
//
//       KERB_DECLARE(Timer,
//                    KERB_FIELDS(timeToWin),  // a scene may set these
//                    KERB_STATE(isRunning),   // computed: traces and tests read it
//                    KERB_OP_AS(StartTimer, void(float)),
//                    KERB_OP_AS(StartTimer, void()),
//                    KERB_OPS(StopTimer))
//   };
//
// The name, the member pointer and the value conversion all follow from the member. The
// groups run in the order written, so fields keep their declaration order. A plain record
// carried in a field (a list of them, usually) declares its members with KERB_RECORD.
// The declaration only expands into a template; TypeRegistry::Add<T>() (in the folder's
// registration function) builds the type's table from it.

// KERB_FOR_EACH(M, a, b, c) -> M(a) M(b) M(c), for up to 256 arguments.
#define KERB_PARENS ()
#define KERB_EXPAND(...) KERB_EXPAND4(KERB_EXPAND4(KERB_EXPAND4(KERB_EXPAND4(__VA_ARGS__))))
#define KERB_EXPAND4(...) KERB_EXPAND3(KERB_EXPAND3(KERB_EXPAND3(KERB_EXPAND3(__VA_ARGS__))))
#define KERB_EXPAND3(...) KERB_EXPAND2(KERB_EXPAND2(KERB_EXPAND2(KERB_EXPAND2(__VA_ARGS__))))
#define KERB_EXPAND2(...) KERB_EXPAND1(KERB_EXPAND1(KERB_EXPAND1(KERB_EXPAND1(__VA_ARGS__))))
#define KERB_EXPAND1(...) __VA_ARGS__
#define KERB_FOR_EACH(m, ...) __VA_OPT__(KERB_EXPAND(KERB_FOR_EACH_STEP(m, __VA_ARGS__)))
#define KERB_FOR_EACH_STEP(m, a, ...) \
    m(a) __VA_OPT__(KERB_FOR_EACH_AGAIN KERB_PARENS(m, __VA_ARGS__))
#define KERB_FOR_EACH_AGAIN() KERB_FOR_EACH_STEP

#define KERB_DECLARE(T, ...)                                           \
  public:                                                              \
    using KerbSelf = T;                                                \
    template <class KerbBuilder>                                       \
    static void KerbDescribe([[maybe_unused]] KerbBuilder& kerbType) { \
        KERB_FOR_EACH(KERB_GROUP_, __VA_ARGS__)                        \
    }

#define KERB_RECORD(T, ...)                                            \
    using KerbSelf = T;                                                \
    static constexpr bool kKerbRecord = true;                          \
    template <class KerbBuilder>                                       \
    static void KerbDescribe([[maybe_unused]] KerbBuilder& kerbType) { \
        KERB_FOR_EACH(KERB_FIELD_ONE_, __VA_ARGS__)                    \
    }

// The type's base, when the base is a declared component itself.
#define KERB_BASE(B) kerbType.template Base<B>();
// Fields a scene file may set.
#define KERB_FIELDS(...) KERB_FOR_EACH(KERB_FIELD_ONE_, __VA_ARGS__)
// Fields the component computes: read by traces, tests and `kerb types`; a scene setting
// one is an error.
#define KERB_STATE(...) KERB_FOR_EACH(KERB_STATE_ONE_, __VA_ARGS__)
// A field read and written through accessors, so that the component notices a change.
#define KERB_PROPERTY(name, getter, setter) \
    kerbType.Property(#name, &KerbSelf::getter, &KerbSelf::setter);
#define KERB_STATE_PROPERTY(name, getter, setter) \
    kerbType.Property(#name, &KerbSelf::getter, &KerbSelf::setter, ::kerb::FieldRole::State);
// Operations callable by name: messages, delayed calls, routines, bindings, scripts.
#define KERB_OPS(...) KERB_FOR_EACH(KERB_OP_ONE_, __VA_ARGS__)
// One form of an overloaded operation, by its signature: KERB_OP_AS(StartTimer, void(float)).
#define KERB_OP_AS(fn, ...) \
    kerbType.Op(#fn, static_cast<::kerb::MemberFn<KerbSelf, __VA_ARGS__>>(&KerbSelf::fn));
// An operation known by another name than its member function.
#define KERB_OP_NAMED(name, fn) kerbType.Op(#name, &KerbSelf::fn);

#define KERB_GROUP_(g) g
#define KERB_FIELD_ONE_(x) kerbType.Field(#x, &KerbSelf::x);
#define KERB_STATE_ONE_(x) kerbType.Field(#x, &KerbSelf::x, ::kerb::FieldRole::State);
#define KERB_OP_ONE_(x) kerbType.Op(#x, &KerbSelf::x);

namespace kerb {

enum class FieldRole : unsigned char { Designer, State };

template <class C, class Sig>
struct MemberFnOf;
template <class C, class R, class... A>
struct MemberFnOf<C, R(A...)> {
    using type = R (C::*)(A...);
};
template <class C, class R, class... A>
struct MemberFnOf<C, R(A...) const> {
    using type = R (C::*)(A...) const;
};
template <class C, class Sig>
using MemberFn = typename MemberFnOf<C, Sig>::type;

}  // namespace kerb
