#pragma once
// A plainer showroom panel: padlock, select, price and buy objects.
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class GUIControllerGarage : public Component {
  public:
    ObjectRef selectBtn;
    ObjectRef padlockIcon;
    ObjectRef priceLbl;
    ObjectRef buyBtn;

    // The price is not shown by this panel.
    void CarLocked(int price);
    void CarUnlocked();

    KERB_DECLARE(GUIControllerGarage, KERB_FIELDS(selectBtn, padlockIcon, priceLbl, buyBtn),
                 KERB_OPS(CarLocked, CarUnlocked))
};

}  // namespace kerb
