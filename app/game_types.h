#pragma once
// Every component type of the game, engine and logic folders alike, known by name.
namespace kerb {
class TypeRegistry;
}

namespace kerb::app {

void RegisterGameTypes(TypeRegistry& registry);

}  // namespace kerb::app
