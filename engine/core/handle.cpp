/*
 * Builds the error for following an empty handle: a null type means an ObjectRef, and wasSet tells
 * a target since destroyed from a reference that was never set.
 */
#include "engine/core/handle.h"

#include <stdexcept>
#include <string>

#include "engine/core/type_registry.h"

namespace kerb::detail {

void EmptyHandle(const std::type_info* type, bool wasSet) {
    std::string what = type ? "a Ref<" + DemangledName(*type) + ">" : "an ObjectRef";
    throw std::logic_error(what +
                           (wasSet ? " was followed after its target (or its world) was destroyed"
                                   : " was followed before it was set") +
                           ": test it first (if (ref) ...) where the target may be gone");
}

}  // namespace kerb::detail
