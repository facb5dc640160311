#pragma once
// What core/ calls in the folders built on it. They implement these, so that core/ names no
// type above it: the garage overlay shows the balance that PlayerMoney keeps, and the city's
// mission list hears from GameController that the countdown ran out.
#include <string>

#include "engine/core/component.h"

namespace kerb {

// GarageGUIController (garage/).
class MoneyDisplay : public Component {
  public:
    virtual void ShowMoney(const std::string& message) = 0;
};

// MissionsController (missions/).
class MissionTimeOut : public Component {
  public:
    virtual void TimeIsOut() = 0;
};

}  // namespace kerb
