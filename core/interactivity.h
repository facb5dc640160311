#pragma once
// The free-ride scene's light and horn buttons: each press goes to the CarLights of the
// hub's current car.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class CarLights;
class GameController2;

class Interactivity : public Component {
  public:
    Ref<GameController2> gameCtrl;  // taken before the first frame from its own object

    void OnStart() override;

    void OnBtnOnLeftLight();
    void OnBtnOnRightLight();
    void OnBtnEmergencyLight();
    void OnBtnOffLeftRightLight();
    void OnBtnFrontLight();
    void OnBtnHorn();

  private:
    CarLights* Lights(const char* handler) const;

    KERB_DECLARE(Interactivity, KERB_STATE(gameCtrl),
                 KERB_OPS(OnBtnOnLeftLight, OnBtnOnRightLight, OnBtnEmergencyLight,
                          OnBtnOffLeftRightLight, OnBtnFrontLight, OnBtnHorn))
};

}  // namespace kerb
