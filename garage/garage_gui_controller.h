#pragma once
// The garage panel: select and buy controls, price, padlock and the four dialogs. The
// garage and the showroom controllers drive it; the logic only ever opens dialogs.
#include <string>

#include "core/hub_links.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class GarageGUIController : public MoneyDisplay {
  public:
    ObjectRef selectBtn;
    ObjectRef selectLbl;
    ObjectRef priceLbl;  // carries a Text
    ObjectRef buyBtn;
    ObjectRef lockIcon;
    ObjectRef dialogBuying;
    ObjectRef dialogNoMoney;
    ObjectRef dialogNoVideo;
    ObjectRef dialogFreeCoins;
    std::string prefacePrice = "price : ";

    void CarLocked(bool locked);
    void SetPrice(int price);
    void CarSelected(bool selected);
    void ShowDialogBuying();
    void ShowDialogNoMoney();
    void ShowDialogNoVideo();
    void ShowDialogFreeCoins();
    // The verified money store reports here too; the garage shows its money elsewhere.
    void ShowMoney(const std::string& message) override { (void)message; }
    void ShowMoney(const std::string& message, Color clr) { (void)message, (void)clr; }

    KERB_DECLARE(GarageGUIController,
                 KERB_FIELDS(selectBtn, selectLbl, priceLbl, buyBtn, lockIcon, dialogBuying,
                             dialogNoMoney, dialogNoVideo, dialogFreeCoins, prefacePrice),
                 KERB_OPS(CarLocked, SetPrice, CarSelected, ShowDialogBuying, ShowDialogNoMoney,
                          ShowDialogNoVideo, ShowDialogFreeCoins),
                 KERB_OP_AS(ShowMoney, void(const std::string&)))
};

}  // namespace kerb
