#pragma once
// Broad phase: a uniform grid over the ground plane (x, z), refilled every step. The city is
// flat, so height is only compared box against box. Each box goes into every cell it
// covers; a pair sharing several cells is reported only from the cell holding the low
// corner of their overlap, so no pair is reported twice and no set of seen pairs is kept.
// Boxes covering more than kMaxCellsPerBox cells (ground planes, huge volumes) are kept
// aside and tested against every box.
//
// Which pairs are found does not depend on the cell size, so the grid keeps what it can
// between builds: the cells (a box whose cell range is unchanged keeps its cells without
// hashing them again) and the automatic cell size (the median is taken again every few
// builds or when the number of boxes changes).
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
    size_t cellCount() const { return busy_.size() + single_; }  // cells holding boxes
    size_t oversizedCount() const { return oversized_.size(); }

  private:
    struct Range {
        int32_t x0, x1, z0, z1;
        bool valid;
        bool oversized;
        bool operator==(const Range&) const = default;
    };
    struct Cell {
        int32_t x, z;
        int first, count;
    };
    static constexpr int kMedianEvery = 8;  // builds between two looks at the median width

    int32_t CellOf(float v) const {
        float t = v * inv_;
        if (t > -1e9f && t < 1e9f) {
            // floor by truncation: exact here (floats this large are whole numbers).
            int32_t i = int32_t(t);
            return i - (float(i) > t);
        }
        float c = std::floor(t);
        if (!(c > -1e9f)) return -1000000000;  // also NaN
        if (c > 1e9f) return 1000000000;
        return int32_t(c);
    }
    float AutoCellSize(const std::vector<Box>& boxes);
    void ResetCells(size_t expected);
    int FindOrAddCell(int32_t x, int32_t z);
    static bool Overlap(const Box& a, const Box& b) {
        return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.z <= b.max.z &&
               b.min.z <= a.max.z && a.min.y <= b.max.y && b.min.y <= a.max.y;
    }

    const std::vector<Box>* boxes_ = nullptr;
    float cell_ = 1, inv_ = 1;
    bool hasCells_ = false;  // cells_ and the table were made with cell_
    float autoCell_ = 0;     // last automatic size, and when it was taken
    size_t autoBoxes_ = 0;
    int autoAge_ = 0;
    std::vector<Range> ranges_, lastRanges_;
    // Each box's cells, box after box; where each box's run starts (n + 1 entries).
    std::vector<int> boxCells_, lastBoxCells_;
    std::vector<int> boxFirst_, lastBoxFirst_;
    std::vector<int> recordBox_;  // the box of each entry of boxCells_
    std::vector<int> table_;      // open addressing: cell index or -1
    uint64_t tableMask_ = 0;
    int tableBits_ = 0;
    std::vector<Cell> cells_;   // every cell seen since the last reset
    std::vector<int> touched_;  // cells holding boxes, in the order they were met
    std::vector<Cell> busy_;    // cells holding two boxes or more, as filled this build
    size_t single_ = 0;         // cells holding one box
    std::vector<int> cellItems_;
    std::vector<int> oversized_;
    std::vector<float> scratch_;
};

template <class F>
void BroadPhase::ForEachPair(F&& fn) const {
    const std::vector<Box>& boxes = *boxes_;
    for (const Cell& cell : busy_) {
        const int* items = cellItems_.data() + cell.first;
        int n = cell.count;
        int32_t cx = cell.x, cz = cell.z;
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
            if (ranges_[i].oversized && int(i) < o) continue;  // that pair came with the other one
            if (!Overlap(O, boxes[i])) continue;
            if (int(i) < o)
                fn(int(i), o);
            else
                fn(o, int(i));
        }
    }
}

}  // namespace kerb
