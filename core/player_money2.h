#pragma once
// The plain garage and showroom balance under "Money": no check value.
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class Text;

class PlayerMoney2 : public Component {
  public:
    Ref<Text> moneyText;
    AudioClip* audioFX = nullptr;  // may be empty
    int moneyAmount = 0;

    void OnStart() override;

    int GetMoney() const { return moneyAmount; }
    void AddMoney(int money);
    void Load();
    void Save();
    void Show();
    void FX();

    KERB_DECLARE(PlayerMoney2, KERB_FIELDS(moneyText, audioFX), KERB_STATE(moneyAmount),
                 KERB_OPS(GetMoney, AddMoney, Load, Save, Show, FX))
};

}  // namespace kerb
