/*
 * Both hooks test the tag of the collider's own object, so a tag set only on its parent does not
 * match.
 */
#include "world/universal_trigger.h"

#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"

namespace kerb {

void UniversalTrigger::OnTriggerEnter(Collider& other) {
    if (other.gameObject().CompareTag(colliderTag)) onTriggerEnter.Invoke();
}

void UniversalTrigger::OnTriggerExit(Collider& other) {
    if (other.gameObject().CompareTag(colliderTag)) onTriggerExit.Invoke();
}

}  // namespace kerb
