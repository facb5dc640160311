#pragma once
// Broad phase: a uniform grid over the ground plane (x, z), rebuilt every step. The city is
// flat, so height is only compared box against box. Each box goes into every cell it
// covers; a pair sharing several cells is reported only from the cell holding the low
// corner of their overlap, so no pair is reported twice and no set of seen pairs is kept.
// Boxes covering more than kMaxCellsPerBox cells (ground planes, huge volumes) are kept
// aside and tested against every box.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace kerb {

class BroadPhase {
  public:
    struct Box {
        Vec3 min{0}, max{0};
    };
    static constexpr int kMaxCellsPerBox = 64;

    // `cellSize` <= 0 picks twice the median box width. Boxes must outlive the pair walk.
    void Build(const std::vector<Box>& boxes, float cellSize);
    // fn(i, j) with i < j, once for every pair of boxes that overlap (touching counts).
    template <class F>
    void ForEachPair(F&& fn) const;

    float cellSize() const { return cell_; }
    size_t cellCount() const { return cellX_.size(); }
    size_t oversizedCount() const { return oversized_.size(); }

  private:
    struct Range {
        int32_t x0, x1, z0, z1;
        bool valid;
    };
    int32_t CellOf(float v) const {
        float c = std::floor(v * inv_);
        if (!(c > -1e9f)) return -1000000000;  // also NaN
        if (c > 1e9f) return 1000000000;
        return int32_t(c);
    }
    int FindOrAddCell(int32_t x, int32_t z);
    static bool Overlap(const Box& a, const Box& b) {
        return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.z <= b.max.z &&
               b.min.z <= a.max.z && a.min.y <= b.max.y && b.min.y <= a.max.y;
    }

    const std::vector<Box>* boxes_ = nullptr;
    float cell_ = 1, inv_ = 1;
    std::vector<Range> ranges_;
    std::vector<int> table_;  // open addressing: cell index or -1
    uint64_t tableMask_ = 0;
    int tableBits_ = 0;
    std::vector<int32_t> cellX_, cellZ_;
    std::vector<int> cellFirst_, cellCount_, cellFill_;
    std::vector<int> cellItems_;
    std::vector<std::pair<int, int>> records_;  // (box, cell)
    std::vector<int> oversized_;
    std::vector<uint8_t> isOversized_;
    std::vector<float> scratch_;
};

template <class F>
void BroadPhase::ForEachPair(F&& fn) const {
    const std::vector<Box>& boxes = *boxes_;
    for (size_t c = 0; c < cellX_.size(); ++c) {
        const int* items = cellItems_.data() + cellFirst_[c];
        int n = cellCount_[c];
        int32_t cx = cellX_[c], cz = cellZ_[c];
        for (int a = 0; a < n; ++a) {
            const Box& A = boxes[size_t(items[a])];
            for (int b = a + 1; b < n; ++b) {
                const Box& B = boxes[size_t(items[b])];
                if (!Overlap(A, B)) continue;
                if (CellOf(std::max(A.min.x, B.min.x)) != cx ||
                    CellOf(std::max(A.min.z, B.min.z)) != cz)
                    continue;  // reported from another cell
                fn(items[a], items[b]);
            }
        }
    }
    for (int o : oversized_) {
        const Box& O = boxes[size_t(o)];
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (int(i) == o || !ranges_[i].valid) continue;
            if (isOversized_[i] && int(i) < o) continue;  // that pair came with the other one
            if (!Overlap(O, boxes[i])) continue;
            if (int(i) < o)
                fn(int(i), o);
            else
                fn(o, int(i));
        }
    }
}

}  // namespace kerb
