/*
 * Lists in one function the component classes of the core, audio, physics, render, UI and vehicle
 * modules that a caller's registry receives, and keeps no state itself.
 */
#include "engine/engine_types.h"

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/path_mover.h"
#include "engine/vehicle/vehicle.h"

namespace kerb {

// The classes are template arguments, so the list is fixed at compile time: a new component class
// is not registered by this call until it gets its own line here and its header above.
void RegisterEngineTypes(TypeRegistry& registry) {
    registry.Add<Component>();
    registry.Add<AudioSource>();
    registry.Add<Collider>();
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<Rigidbody>();
    registry.Add<Renderer>();
    registry.Add<MeshFilter>();
    registry.Add<Camera>();
    registry.Add<Light>();
    registry.Add<RectTransform>();
    registry.Add<Text>();
    registry.Add<Image>();
    registry.Add<CanvasGroup>();
    registry.Add<Button>();
    registry.Add<Toggle>();
    registry.Add<ToggleGroup>();
    registry.Add<EventTrigger>();
    registry.Add<RectTransform>();
    registry.Add<PathMover>();
    registry.Add<VehicleCamera>();
    registry.Add<CarController>();
    registry.Add<DriverInput>();
    registry.Add<FollowCamera>();
}

}  // namespace kerb
