#pragma once
// Makes the car/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterCarTypes(TypeRegistry& registry);

}  // namespace kerb
