#pragma once
// Records the version code of the build that last ran.
#include "engine/core/component.h"

namespace kerb {

class Patches : public Component {
  public:
    int versionCode = 0;

    void OnStart() override;

    KERB_DECLARE(Patches, KERB_FIELDS(versionCode))
};

}  // namespace kerb
