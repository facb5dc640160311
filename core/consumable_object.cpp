/*
 * Keeps a consumed flag in the settings store and switches its own object off while the flag is
 * set. Loading comes before showing at start, and Consume saves before it hides the object.
 */
#include "core/consumable_object.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace kerb {

void ConsumableObject::OnStart() {
    Load();
    Show();
}

std::string ConsumableObject::Key() const {
    return prefName + "_" + std::to_string(prefNum);
}

void ConsumableObject::Consume() {
    consumed = true;
    Save();
    Show();
}

void ConsumableObject::Load() {
    // Only a stored 1 counts as consumed.
    consumed = world().store().GetInt(Key(), 0) == 1;
}

void ConsumableObject::Save() {
    world().store().SetInt(Key(), consumed ? 1 : 0);
}

void ConsumableObject::Show() {
    gameObject().SetActive(!consumed);
}

}  // namespace kerb
