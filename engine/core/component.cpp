/*
 * Carries out enabling, delayed calls, routines and calls by name for a component, handing all but
 * the choice of operation to the world its object is in. A call by name looks the operation up by
 * hash in the component's type, then CallOp picks the form that fits the argument and the wanted
 * result. An operation that is a routine goes on from CallOp to StartRoutine. A missing operation
 * or a refused argument is logged and comes back as false or as id 0.
 */
#include "engine/core/component.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"

namespace kerb {

// A city holds tens of thousands: the base and a few fields of a component's own fit a line.
static_assert(sizeof(Component) <= 56);

namespace {
// "takes an int, not a string"; "takes an int, and was given no value".
std::string WrongArgument(const char* what, std::string_view type, std::string_view op,
                          ValueKind want, ValueKind got) {
    // The article follows the first letter of the kind's name: "int" gives "an int", "string"
    // gives "a string".
    auto article = [](ValueKind k) {
        std::string name = ToString(k);
        return (std::string("aeiou").find(name[0]) != std::string::npos ? "an " : "a ") + name;
    };
    if (got == ValueKind::None)
        return fmt::format("{} {}.{} takes {}, and was given no value", what, type, op,
                           article(want));
    return fmt::format("{} {}.{} takes {}, not {}", what, type, op, article(want), article(got));
}
}  // namespace

World& Component::world() const {
    return object_->world();
}
const std::string& Component::TypeName() const {
    return type_->name();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Off an active object only the flag changes. The null test comes first because world() goes
    // through object_, which a component without an object does not have.
    if (!object_ || destroyed_ || !object_->ActiveInHierarchy()) return;
    if (on)
        world().ActivateComponent(this);
    else
        world().DeactivateComponent(this);
}

void Component::Invoke(Name op, float seconds) {
    // The -1 fills the place of the repeat rate that InvokeRepeating passes.
    world().ScheduleInvoke(*this, op, seconds, -1);
}
void Component::InvokeRepeating(Name op, float seconds, float rate) {
    world().ScheduleInvoke(*this, op, seconds, rate);
}
void Component::CancelInvoke(Name op) {
    world().CancelInvokes(*this, &op);
}
void Component::CancelInvoke() {
    world().CancelInvokes(*this, nullptr);
}
bool Component::IsInvoking(Name op) const {
    return world().HasInvoke(*this, op);
}

uint32_t Component::StartRoutine(Routine routine) {
    // The 0 stands where the by-name form passes the operation's hash, as a routine handed in
    // directly has no name.
    return world().StartRoutine(*this, std::move(routine), 0);
}

uint32_t Component::StartRoutine(Name op, const Value& arg) {
    const OpInfo* info = type_->FindOp(op.hash);
    Routine r;
    // Without an argument the form that takes none wins. If there is only the one-argument form,
    // it is tried with the empty value, and a refusal is logged as "was given no value".
    if (info && arg.IsNone() && info->returnsRoutine0) {
        r = info->routine0(*this);
    } else if (info && info->returnsRoutine1) {
        if (!info->routine1(*this, arg, r)) {
            Log::Error(WrongArgument("Routine", TypeName(), op.text, info->argKind, arg.kind()));
            return 0;
        }
    } else {
        Log::Error(fmt::format("Routine {} not found on {} of object \"{}\"", op.text, TypeName(),
                               object_->Path()));
        return 0;
    }
    // Recorded under the operation's hash, which is what StopRoutine(Name) passes to find it
    // again.
    return world().StartRoutine(*this, std::move(r), op.hash);
}

void Component::StopRoutine(uint32_t id) {
    world().StopRoutine(*this, id);
}
void Component::StopRoutine(Name op) {
    // The hash goes by address so that null can mean every routine, as in StopAllRoutines.
    world().StopRoutines(*this, &op.hash);
}
void Component::StopAllRoutines() {
    world().StopRoutines(*this, nullptr);
}

bool Component::Call(Name op, const Value& arg, Value* result) {
    const OpInfo* info = type_->FindOp(op.hash);
    if (!info) {
        Log::Error(fmt::format("Operation {} not found on {} of object \"{}\"", op.text, TypeName(),
                               object_->Path()));
        return false;
    }
    return CallOp(*info, op, arg, result);
}

bool Component::CallOp(const OpInfo& opInfo, Name op, const Value& arg, Value* result) {
    const OpInfo* info = &opInfo;
    if (arg.IsNone() && info->call0) {
        // The common case (messages, delayed calls): no Value at all when no result is wanted.
        if (result)
            *result = info->call0(*this);
        else if (info->run0)
            info->run0(*info, *this);
        else
            info->call0(*this);
        return true;
    }
    // run1 yields no result, so it serves only callers that want none; like call1, it returns
    // false when it refuses the argument.
    if (info->call1 && !result && info->run1) {
        if (info->run1(*info, *this, arg)) return true;
        Log::Error(WrongArgument("Operation", TypeName(), op.text, info->argKind, arg.kind()));
        return false;
    }
    // Held here until the call has succeeded, so that a refused argument leaves the caller's
    // result as it was.
    Value r;
    if (info->call1) {
        if (!info->call1(*this, arg, r)) {
            Log::Error(WrongArgument("Operation", TypeName(), op.text, info->argKind, arg.kind()));
            return false;
        }
    } else if (info->call0) {
        r = info->call0(*this);  // a value for a receiver that takes none is dropped
    } else if (info->returnsRoutine0 || info->returnsRoutine1) {
        // The caller learns only whether the routine started: its id is not passed on and *result
        // is not written.
        return StartRoutine(op, arg) != 0;
    } else {
        return false;
    }
    if (result) *result = std::move(r);
    return true;
}

}  // namespace kerb
