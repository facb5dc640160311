#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/type_registry.h"

namespace ours {
struct Gauge : kerb::Component {
    int level = 0;
    KERB_DECLARE(Gauge, KERB_FIELDS(level))
};
}  // namespace ours

namespace theirs {
struct Gauge : kerb::Component {
    float level = 0;
    KERB_DECLARE(Gauge, KERB_FIELDS(level))
};
}  // namespace theirs

namespace kerb {
namespace {

// A game team's class named like one already registered would be unreachable from scenes
// and its entries read as the other's fields: it is refused at registration.
TEST(TypeNames, ASecondTypeUnderATakenNameIsRefusedAndTheFirstKeepsIt) {
    TypeRegistry& registry = TypeRegistry::Get();
    const TypeInfo& first = registry.Add<ours::Gauge>();
    EXPECT_EQ(&registry.Add<ours::Gauge>(), &first);  // the same type again is no clash
    try {
        registry.Add<theirs::Gauge>();
        FAIL() << "a second Gauge was taken";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("two component types are named \"Gauge\""),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(registry.Find("Gauge"), &first);
}

}  // namespace
}  // namespace kerb
