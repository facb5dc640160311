#pragma once
// Makes the world/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterWorldTypes(TypeRegistry& registry);

}  // namespace kerb
