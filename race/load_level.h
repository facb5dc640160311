#pragma once
// Loads a scene set in the scene data, with time and sound running again first.
#include <string>

#include "race/button1.h"

namespace kerb {

class LoadLevel : public Button1 {
  public:
    std::string levelName;

    void ButtonClick() override;

    KERB_DECLARE(LoadLevel, KERB_BASE(Button1), KERB_FIELDS(levelName))
};

}  // namespace kerb
