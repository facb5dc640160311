#pragma once
// The main menu's buttons: scenes to load, the store page and the social links.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class MainMenuController : public Component {
  public:
    std::vector<ObjectRef> menuGuiElements;
    std::vector<ObjectRef> loadingGuiElements;
    std::string playLevel;
    std::string freeRideLevel;
    std::string garageLevel;
    std::string googleAcc;
    std::string vkLink;
    std::string fbLink;

    void OnBtnPlay();
    void OnBtnFreeRide();
    void OnBtnGarage();
    void OnBtnMore();
    void OnBtnRate();
    void OnBtnVk();
    void OnBtnFb();

    // The store page of this game.
    std::string RateLink() const;

  private:
    void Load(const std::string& scene, const char* field);

    KERB_DECLARE(MainMenuController,
                 KERB_FIELDS(menuGuiElements, loadingGuiElements, playLevel, freeRideLevel,
                             garageLevel, googleAcc, vkLink, fbLink),
                 KERB_OPS(OnBtnPlay, OnBtnFreeRide, OnBtnGarage, OnBtnMore, OnBtnRate, OnBtnVk,
                          OnBtnFb))
};

}  // namespace kerb
