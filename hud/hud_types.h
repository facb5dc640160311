#pragma once
// Makes the hud/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterHudTypes(TypeRegistry& registry);

}  // namespace kerb
