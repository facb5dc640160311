#pragma once
// Opens the store page set in the scene data.
#include <string>

#include "race/button1.h"

namespace kerb {

class GoGooglePlay : public Button1 {
  public:
    std::string googlePlayLink;

    void ButtonClick() override;
};

}  // namespace kerb
