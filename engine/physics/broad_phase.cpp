#include "engine/physics/broad_phase.h"

#include <algorithm>

namespace kerb {

namespace {
uint64_t CellKey(int32_t x, int32_t z) {
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
}
}  // namespace

int BroadPhase::FindOrAddCell(int32_t x, int32_t z) {
    uint64_t key = CellKey(x, z);
    uint64_t h = (key * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_);
    for (;; h = (h + 1) & tableMask_) {
        int c = table_[h];
        if (c < 0) {
            c = int(cellX_.size());
            table_[h] = c;
            cellX_.push_back(x);
            cellZ_.push_back(z);
            cellCount_.push_back(0);
            return c;
        }
        if (cellX_[size_t(c)] == x && cellZ_[size_t(c)] == z) return c;
    }
}

void BroadPhase::Build(const std::vector<Box>& boxes, float cellSize) {
    boxes_ = &boxes;
    size_t n = boxes.size();
    if (!(cellSize > 0)) {
        // Twice the median width keeps most boxes within one to four cells.
        scratch_.clear();
        for (auto& b : boxes) {
            float w = std::max(b.max.x - b.min.x, b.max.z - b.min.z);
            if (std::isfinite(w)) scratch_.push_back(w);
        }
        cellSize = 4.0f;
        if (!scratch_.empty()) {
            auto mid = scratch_.begin() + std::ptrdiff_t(scratch_.size() / 2);
            std::nth_element(scratch_.begin(), mid, scratch_.end());
            cellSize = 2.0f * *mid;
        }
    }
    cell_ = std::clamp(cellSize, 0.25f, 1.0e4f);
    inv_ = 1.0f / cell_;

    ranges_.resize(n);
    isOversized_.assign(n, 0);
    oversized_.clear();
    size_t records = 0;
    for (size_t i = 0; i < n; ++i) {
        const Box& b = boxes[i];
        Range& r = ranges_[i];
        r.valid = std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) &&
                  std::isfinite(b.max.x) && std::isfinite(b.max.y) && std::isfinite(b.max.z);
        if (!r.valid) continue;
        r.x0 = CellOf(b.min.x);
        r.x1 = CellOf(b.max.x);
        r.z0 = CellOf(b.min.z);
        r.z1 = CellOf(b.max.z);
        int64_t cells = (int64_t(r.x1) - r.x0 + 1) * (int64_t(r.z1) - r.z0 + 1);
        if (cells > kMaxCellsPerBox) {
            isOversized_[i] = 1;
            oversized_.push_back(int(i));
            continue;
        }
        records += size_t(cells);
    }

    tableBits_ = 4;
    while ((size_t(1) << tableBits_) < records * 2)
        ++tableBits_;
    tableMask_ = (uint64_t(1) << tableBits_) - 1;
    table_.assign(size_t(1) << tableBits_, -1);
    cellX_.clear();
    cellZ_.clear();
    cellCount_.clear();
    records_.clear();
    records_.reserve(records);
    for (size_t i = 0; i < n; ++i) {
        const Range& r = ranges_[i];
        if (!r.valid || isOversized_[i]) continue;
        for (int32_t x = r.x0; x <= r.x1; ++x)
            for (int32_t z = r.z0; z <= r.z1; ++z) {
                int c = FindOrAddCell(x, z);
                cellCount_[size_t(c)]++;
                records_.emplace_back(int(i), c);
            }
    }
    // Each cell's boxes side by side, in box order.
    size_t cells = cellX_.size();
    cellFirst_.resize(cells);
    cellFill_.assign(cells, 0);
    int sum = 0;
    for (size_t c = 0; c < cells; ++c) {
        cellFirst_[c] = sum;
        sum += cellCount_[c];
    }
    cellItems_.resize(size_t(sum));
    for (auto& [box, c] : records_)
        cellItems_[size_t(cellFirst_[size_t(c)] + cellFill_[size_t(c)]++)] = box;
}

}  // namespace kerb
