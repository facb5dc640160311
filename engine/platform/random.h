#pragma once
// Seedable random numbers: the same seed gives the same game.
#include <cstdint>
#include <random>

namespace kerb {

class Random {
  public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // [min, max] for floats.
    float Range(float min, float max) {
        if (max <= min) return min;
        return min + (max - min) * Value();
    }
    // [min, max) for ints; min when the range is empty.
    int Range(int min, int max) {
        if (max <= min) return min;
        return min + int(gen_() % uint64_t(int64_t(max) - min));
    }
    // [0, 1]
    float Value() { return float(double(gen_()) / double(std::mt19937_64::max())); }

  private:
    std::mt19937_64 gen_;
};

}  // namespace kerb
