#pragma once
// Opens the store page set in the scene data.
#include <string>

#include "race/button1.h"

namespace kerb {

class GoGooglePlay : public Button1 {
  public:
    std::string googlePlayLink;

    void ButtonClick() override;

    KERB_DECLARE(GoGooglePlay, KERB_BASE(Button1), KERB_FIELDS(googlePlayLink))
};

}  // namespace kerb
