#pragma once
// Diagnostic: logs the check value of 10000 so a build's salt can be compared.
#include "engine/core/component.h"

namespace kerb {

class test : public Component {
  public:
    void OnStart() override;
};

}  // namespace kerb
