#pragma once
// Diagnostic: logs the check value of 10000 so a build's salt can be compared.
#include "engine/core/component.h"

// Its own namespace, since kerb::test already names the test fixtures' namespace.
namespace kerb::diagnostics {

class test : public Component {
  public:
    void OnStart() override;

    KERB_DECLARE(test)
};

}  // namespace kerb::diagnostics
