#pragma once
// Makes the missions/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterMissionsTypes(TypeRegistry& registry);

}  // namespace kerb
