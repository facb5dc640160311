// Every pair of the game's registered types: the type tables' is-a answer is dynamic_cast's
// on a live instance.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/type_registry.h"

namespace kerb {
namespace {

TEST(TypeLines, EveryRegisteredPairAgreesWithDynamicCast) {
    auto types = TypeRegistry::Get().All();
    ASSERT_GT(types.size(), 50u);
    int lined = 0, kin = 0;
    for (const TypeInfo* own : types) {
        std::unique_ptr<Component> c = own->Create();
        if (!c) continue;  // abstract: never an instance's own type
        lined += own->HasLine();
        for (const TypeInfo* t : types) {
            const bool want = t->IsA(c.get());  // the table's dynamic_cast
            EXPECT_EQ(t->IsA(c.get(), *own), want) << own->name() << " is a " << t->name();
            kin += want && own->HasLine() && t->HasLine();
        }
    }
    // The lines were compared, and not only each type against itself: a few types with
    // several bases (listeners mixed in) are left to dynamic_cast.
    EXPECT_GT(lined, 50);
    EXPECT_GT(kin, lined);
}

}  // namespace
}  // namespace kerb
