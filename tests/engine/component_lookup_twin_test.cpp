// A type of the same name as one in component_lookup_test.cpp, in this file's unnamed
// namespace: a different class, which lookups there must not take for theirs.
#include "engine/core/scene_object.h"

namespace kerb::test {
namespace {
struct Lamp : Component {};
}  // namespace

Component* AddTwinLamp(SceneObject& o) { return o.AddComponent<Lamp>(); }

}  // namespace kerb::test
