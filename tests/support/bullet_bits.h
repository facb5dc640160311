#pragma once
// Bullet values compared to the bit, for side-by-side tests of our ports against Bullet.
#include <btBulletDynamicsCommon.h>

#include <bit>
#include <cstdint>

namespace kerb::test {

inline bool Bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}
inline bool Bits(const btVector3& a, const btVector3& b) {
    return Bits(a.x(), b.x()) && Bits(a.y(), b.y()) && Bits(a.z(), b.z());
}
inline bool Bits(const btTransform& a, const btTransform& b) {
    return Bits(a.getOrigin(), b.getOrigin()) && Bits(a.getBasis()[0], b.getBasis()[0]) &&
           Bits(a.getBasis()[1], b.getBasis()[1]) && Bits(a.getBasis()[2], b.getBasis()[2]);
}

}  // namespace kerb::test
