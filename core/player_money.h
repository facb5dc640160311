#pragma once
// The verified money balance under "money", guarded by its check value, shown on the
// in-game HUD or the garage overlay, with an optional coin sound on awards.
#include <string>

#include "core/hub_links.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GuiController;
class AudioSource;

class PlayerMoney : public Component {
  public:
    std::string preface;
    bool withSound = false;
    int money = 0;
    std::string clickSound = "coin_bay";
    Ref<GuiController> guiCtrl;
    Ref<MoneyDisplay> garageGuiCtrl;  // the garage's GarageGUIController

    void OnCreate() override;
    void OnStart() override;

    int GetMoney() const { return money; }
    void AddMoney(int _money, bool sound);
    // The by-name form: an award without the coin sound.
    void AddMoney(int _money) { AddMoney(_money, false); }
    void LoadMoney();
    void SaveMoney();

  private:
    Ref<AudioSource> coinSource_;

    KERB_DECLARE(PlayerMoney, KERB_FIELDS(preface, withSound), KERB_STATE(money),
                 KERB_FIELDS(clickSound), KERB_STATE(guiCtrl, garageGuiCtrl), KERB_OPS(GetMoney),
                 KERB_OP_AS(AddMoney, void(int)), KERB_OPS(LoadMoney, SaveMoney))
};

}  // namespace kerb
