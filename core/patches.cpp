/*
 * Overwrites the stored "VersionCode" with this component's field at each start.
 */
#include "core/patches.h"

#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace kerb {

void Patches::OnStart() {
    world().store().SetInt("VersionCode", versionCode);
}

}  // namespace kerb
