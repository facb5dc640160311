#pragma once
// Makes the core/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterCoreTypes(TypeRegistry& registry);

}  // namespace kerb
