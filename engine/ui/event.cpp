/*
 * Turns list values into bindings and runs an event's handlers, bindings before code listeners.
 * Each binding looks up its target and operation only when the event fires, so one that cannot be
 * resolved costs a warning and the rest still run. Listeners are kept under the ids AddListener
 * returns, which RemoveListener takes.
 */
#include "engine/ui/event.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace kerb {

// Fills a local binding first, so a bad element leaves out untouched. With three elements arg
// stays none, and Invoke then passes the event's own value.
bool ValueTraits<Binding>::From(const Value& v, Binding& out) {
    auto* l = v.As<Value::List>();
    if (!l || l->size() < 3 || l->size() > 4) return false;
    Binding b;
    if (!ValueTraits<ObjectRef>::From((*l)[0], b.target)) return false;
    if (!ValueTraits<std::string>::From((*l)[1], b.type)) return false;
    if (!ValueTraits<std::string>::From((*l)[2], b.op)) return false;
    if (l->size() == 4) b.arg = (*l)[3];
    out = std::move(b);
    return true;
}

// Ids count up from 1 and are not reused after a removal, so a stale id cannot remove a newer
// listener.
int Event::AddListener(std::function<void(const Value&)> fn) {
    listeners_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void Event::RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [id](auto& p) { return p.first == id; }),
                     listeners_.end());
}

void Event::Invoke(const Value& value) const {
    // Copies: a handler may change the bindings (or destroy their owner).
    auto bindings = this->bindings;
    // A listener added by a handler first runs at the next Invoke; one removed by a handler still
    // runs in this one.
    auto listeners = listeners_;
    for (auto& b : bindings) {
        SceneObject* target = b.target.get();
        if (!target) {
            Log::Warning(fmt::format("Binding to {} has no target object", b.op));
            continue;
        }
        const Value& arg = b.arg.IsNone() ? value : b.arg;
        bool called = false;
        // Switching an object on or off is the object's own operation.
        if (b.op == "SetActive" && (b.type.empty() || b.type == "SceneObject")) {
            bool on;
            if (arg.ToBool(on))
                target->SetActive(on);
            else
                Log::Warning(
                    fmt::format("Binding SetActive on \"{}\" needs true or false", target->Path()));
            continue;
        }
        // The size is read again on each pass because Call may change the component list.
        for (size_t i = 0; i < target->components().size(); ++i) {
            Component* c = target->components()[i].get();
            if (!b.type.empty() && c->TypeName() != b.type) {
                const TypeInfo* t = TypeRegistry::Get().Find(b.type);
                if (!t || !t->IsA(c)) continue;
            }
            if (!c->type().FindOp(b.op)) continue;
            c->Call(Name(b.op), arg);
            called = true;
            if (!b.type.empty()) break;  // a typed binding calls one component
        }
        if (!called)
            Log::Warning(fmt::format("Binding: no {}{}{} on object \"{}\"", b.type,
                                     b.type.empty() ? "" : ".", b.op, target->Path()));
    }
    for (auto& [id, fn] : listeners)
        fn(value);
}

}  // namespace kerb
