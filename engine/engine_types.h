#pragma once
// Makes the engine's own components (renderer, colliders, widgets, sound, vehicle) known by name to
// a type registry.
namespace kerb {

class TypeRegistry;

void RegisterEngineTypes(TypeRegistry& registry);

}  // namespace kerb
