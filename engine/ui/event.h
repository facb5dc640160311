#pragma once
// UI bindings: what a button click, a toggle change or a pointer event calls. Bindings made
// in scene data name a target object, optionally a component type, an operation and a fixed
// argument; code may add listeners too.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/type_registry.h"
#include "engine/core/value.h"

namespace kerb {

struct Binding {
    ObjectRef target;
    std::string type;  // component type; empty: every component with the operation
    std::string op;
    Value arg;  // fixed argument; none: the event's own value is passed
};

class Event {
  public:
    std::vector<Binding> bindings;

    int AddListener(std::function<void(const Value&)> fn);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }
    // Runs the bindings in order, then the listeners.
    void Invoke(const Value& value = {}) const;
    bool empty() const { return bindings.empty() && listeners_.empty(); }

  private:
    std::vector<std::pair<int, std::function<void(const Value&)>>> listeners_;
    int nextId_ = 1;
};

// Bindings travel through Value as lists: [target, type, operation, argument].
template <>
struct ValueTraits<Binding> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value To(const Binding& b) {
        return Value(Value::List{Value(b.target), Value(b.type), Value(b.op), b.arg});
    }
    static bool From(const Value& v, Binding& out);
};
template <>
struct ValueTraits<Event> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value To(const Event& e) { return ValueTraits<std::vector<Binding>>::To(e.bindings); }
    static bool From(const Value& v, Event& out) {
        return ValueTraits<std::vector<Binding>>::From(v, out.bindings);
    }
};
template <>
struct FieldDescriber<Event> {
    static void Describe(FieldInfo& f) {
        f.kind = ValueKind::List;
        f.elementKind = ValueKind::List;
        f.isEvent = true;
    }
};

}  // namespace kerb
