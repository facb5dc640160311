#pragma once
// Makes the garage/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterGarageTypes(TypeRegistry& registry);

}  // namespace kerb
