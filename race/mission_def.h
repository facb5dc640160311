#pragma once
// One race of the series, filled in by the scene.
#include <string>

#include "engine/core/assets.h"
#include "engine/core/declare.h"
#include "engine/core/handle.h"

namespace kerb {

struct MissionDef {
    Texture* briefPic = nullptr;  // carried for the designers; nothing shows it
    std::string briefText;
    ObjectRef missionPrefab;  // the race's content: on while the race runs
    int award = 0;
    std::string preface;
    bool showStatus = false;
    float outTime = 0;  // above 0: the race shows its timer display

    // Scene data gives each race as {"briefPic": ..., "briefText": ..., ...}.
    KERB_RECORD(MissionDef, briefPic, briefText, missionPrefab, award, preface, showStatus, outTime)
};

}  // namespace kerb
