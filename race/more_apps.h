#pragma once
// Asks the advertising front for an interstitial when the scene starts and on every click.
#include "race/button1.h"

namespace kerb {

class MoreApps : public Button1 {
  public:
    void OnStart() override;
    void ButtonClick() override;

    KERB_DECLARE(MoreApps, KERB_BASE(Button1))
};

}  // namespace kerb
