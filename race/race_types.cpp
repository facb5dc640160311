/*
 * Hands the component types of the race scene to the given registry, one Add call for each, and
 * keeps no state of its own. Add takes the type as a template argument, so a new component needs
 * both its header above and its own line in the function.
 */
#include "race/race_types.h"

#include "core/player_money.h"
#include "core/timer.h"
#include "engine/core/assets.h"
#include "engine/core/type_registry.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/vehicle.h"
#include "race/brief_cancel.h"
#include "race/brief_ok.h"
#include "race/button1.h"
#include "race/button_finish.h"
#include "race/button_hide.h"
#include "race/cancel_race.h"
#include "race/check_points.h"
#include "race/checkpoint_trigger.h"
#include "race/continue.h"
#include "race/countdown.h"
#include "race/finish_trigger.h"
#include "race/get_theft_auto.h"
#include "race/go_google_play.h"
#include "race/gold_counter.h"
#include "race/gui_aspect_ratio_scale.h"
#include "race/gui_controller.h"
#include "race/gui_text_resize.h"
#include "race/load_level.h"
#include "race/message_to_status.h"
#include "race/missions.h"
#include "race/more_apps.h"
#include "race/paused.h"
#include "race/put_theft_auto.h"
#include "race/restart_race.h"
#include "race/start_mission.h"
#include "race/start_race.h"
#include "race/took_stuff.h"

namespace kerb {

// MissionDef is left out because it is a plain record held inside Missions, not a component.
void RegisterRaceTypes(TypeRegistry& registry) {
    registry.Add<BriefCancel>();
    registry.Add<BriefOk>();
    // The base class is registered in its own right, beside buttons such as LoadLevel and
    // RestartRace that name it in KERB_BASE.
    registry.Add<Button1>();
    registry.Add<ButtonFinish>();
    registry.Add<ButtonHide>();
    registry.Add<CancelRace>();
    registry.Add<CheckPoints>();
    registry.Add<CheckpointTrigger>();
    registry.Add<Continue>();
    registry.Add<Countdown>();
    registry.Add<FinishTrigger>();
    registry.Add<GetTheftAuto>();
    registry.Add<GoGooglePlay>();
    // A marker without behaviour is registered like the rest.
    registry.Add<GoldCounter>();
    registry.Add<GUIAspectRatioScale>();
    registry.Add<GUIController>();
    registry.Add<GUITextResize>();
    registry.Add<LoadLevel>();
    registry.Add<MessageToStatus>();
    registry.Add<Missions>();
    registry.Add<MoreApps>();
    registry.Add<Paused>();
    registry.Add<PutTheftAuto>();
    registry.Add<RestartRace>();
    registry.Add<StartMission>();
    registry.Add<StartRace>();
    registry.Add<TookStuff>();
}

}  // namespace kerb
