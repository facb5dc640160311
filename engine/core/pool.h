#pragma once
// Memory for components and routine frames: small blocks carved in creation order from large
// slabs, freed blocks reused by size. Objects made together then sit together, so that the
// engine's walks over ten thousand components or routines read memory in sequence instead of
// hopping between scene objects, names and lists. Under AddressSanitizer every block comes
// from the global operator new instead, keeping its red zones and use-after-free checks.
#include <cstddef>

namespace kerb::detail {

void* PoolAllocate(std::size_t size);
void PoolFree(void* p, std::size_t size) noexcept;
// Bytes the pool holds from the heap but has not handed out (freed blocks, slab ends): what
// a heap figure counts that nothing uses.
std::size_t PoolIdleBytes();

}  // namespace kerb::detail
