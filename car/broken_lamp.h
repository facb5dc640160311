#pragma once
// Makes every child of its object flicker like a failing lamp, for ever, at random.
#include "engine/core/component.h"

namespace kerb {

class BrokenLamp : public Component {
  public:
    void OnStart() override;
    Routine Flicker();

  private:
    void SetChildrenActive(bool on);

    KERB_DECLARE(BrokenLamp, KERB_OPS(Flicker))
};

}  // namespace kerb
