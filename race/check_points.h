#pragma once
// A race's gold: the direct children tagged "Stuff" of this object. Shown again at every
// start, counted as they are collected; the race is won one second after the last piece.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Missions;

class CheckPoints : public Component {
  public:
    int goldCount = 0;
    int goldFinded = 0;
    Ref<Missions> missions;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    void GoldFind();
    void Complete();

    KERB_DECLARE(CheckPoints, KERB_FIELDS(goldCount), KERB_STATE(goldFinded), KERB_FIELDS(missions),
                 KERB_OPS(GoldFind, Complete))
};

}  // namespace kerb
