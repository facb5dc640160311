#include "missions/mission1.h"

#include <fmt/format.h>

#include "engine/core/scene_object.h"

namespace kerb {

void Mission1::OnEnable() {
    if (!gathered_) {
        gathered_ = true;
        artefacts.assign(gameObject().children().begin(), gameObject().children().end());
    } else {
        // Taken again: the items come back and the count starts over, or the mission
        // could never be finished a second time.
        for (auto& a : artefacts)
            SetActive(a, true);
    }
    curArtefact = 0;
    ShowCount();
}

void Mission1::ShowCount() {
    SetStatus(kHud, fmt::format("{} /{}", curArtefact, artefacts.size()));
}

void Mission1::ObjectTriggered(SceneObject* artefact) {
    if (artefact) artefact->SetActive(false);
    ++curArtefact;
    ShowCount();
    if (curArtefact == int(artefacts.size())) StartRoutine(MissionComplete());
}

Routine Mission1::MissionComplete() {
    // The pause stays refused from here to the continue, as in the timed missions: a pause
    // opened on the win panel would outlive the continue.
    SetGameOver(true);
    co_await Wait{1.0f};
    PauseAndShowWin();
    SetInMission(false);
}

void Mission1::OnBtnContinue(bool withReward) {
    if (withReward) AddAward();
    Slide(MissionGui(kHud), false);
}

}  // namespace kerb
