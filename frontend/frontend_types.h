#pragma once
// Makes the frontend/ folder's components known by name to a type registry.
namespace kerb {

class TypeRegistry;

void RegisterFrontendTypes(TypeRegistry& registry);

}  // namespace kerb
