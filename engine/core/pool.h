#pragma once
// Memory for scene objects, components and routine frames: small blocks carved in creation
// order from large slabs, freed blocks reused by size. Objects made together then sit
// together, so that the engine's walks over ten thousand components or routines read memory
// in sequence instead of hopping between scene objects, names and lists. Under AddressSanitizer every block comes
// from the global operator new instead, keeping its red zones and use-after-free checks.
#include <cstddef>

namespace kerb::detail {

// Aligned as operator new's blocks are (16 bytes).
void* PoolAllocate(std::size_t size);
// Aligned to 8 bytes only, in steps of 8: for types no stricter (components, scene objects),
// which then carry no padding to the next 16.
void* PoolAllocatePacked(std::size_t size);
// A block from either, with the size it was asked for.
void PoolFree(void* p, std::size_t size) noexcept;
// Bytes the pool holds from the heap but has not handed out (freed blocks, slab ends): what
// a heap figure counts that nothing uses.
std::size_t PoolIdleBytes();

}  // namespace kerb::detail
