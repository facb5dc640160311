#include "race/start_mission.h"

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "race/missions.h"

namespace kerb {

void StartMission::ButtonClick() {
    if (Missions* m = missions.get()) m->ShowMission();
    gameObject().SetActive(false);
}

KERB_REGISTER_TYPE(StartMission) {
    type.Base<Button1>().Field("missions", &StartMission::missions);
}

}  // namespace kerb
