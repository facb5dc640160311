#pragma once
// The money packs of the city: its direct children. Each pays once and stays gone, across
// scene loads, through the flags saved under "moneyPack" ("1" there, "0" taken).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GameController;

class PrizeMoney : public Component {
  public:
    int prizeAmount = 0;
    std::vector<ObjectRef> pack;
    std::string moneyPack;
    Ref<GameController> gameCtrl;

    static constexpr const char* kKey = "moneyPack";

    void OnCreate() override;
    void CheckCubeTriggered(SceneObject* findedObject);

    KERB_DECLARE(PrizeMoney, KERB_FIELDS(prizeAmount), KERB_STATE(pack, moneyPack, gameCtrl),
                 KERB_OPS(CheckCubeTriggered))
};

}  // namespace kerb
