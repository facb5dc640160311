#pragma once
// Makes the race/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterRaceTypes(TypeRegistry& registry);

}  // namespace kerb
