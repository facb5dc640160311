#include "tests/garage/tuning_rig.h"

namespace kerb::test {

KERB_REGISTER_TYPE(PartProbe) {
    type.Op("OnBtnPart", &PartProbe::OnBtnPart).Op("PaintPart", &PartProbe::PaintPart);
}

}  // namespace kerb::test
