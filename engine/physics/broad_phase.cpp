#include "engine/physics/broad_phase.h"

#include <algorithm>

namespace kerb {

namespace {
uint64_t CellKey(int32_t x, int32_t z) {
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
}
}  // namespace

float BroadPhase::AutoCellSize(const std::vector<Box>& boxes) {
    if (autoAge_ > 0 && boxes.size() == autoBoxes_) {
        --autoAge_;
        return autoCell_;
    }
    // Twice the median width keeps most boxes within one to four cells.
    scratch_.clear();
    for (auto& b : boxes) {
        float w = std::max(b.max.x - b.min.x, b.max.z - b.min.z);
        if (std::isfinite(w)) scratch_.push_back(w);
    }
    float size = 4.0f;
    if (!scratch_.empty()) {
        auto mid = scratch_.begin() + std::ptrdiff_t(scratch_.size() / 2);
        std::nth_element(scratch_.begin(), mid, scratch_.end());
        size = 2.0f * *mid;
    }
    autoCell_ = size;
    autoBoxes_ = boxes.size();
    autoAge_ = kMedianEvery;
    return size;
}

void BroadPhase::ResetCells(size_t expected) {
    tableBits_ = 4;
    while ((size_t(1) << tableBits_) < expected * 2)
        ++tableBits_;
    tableMask_ = (uint64_t(1) << tableBits_) - 1;
    table_.assign(size_t(1) << tableBits_, -1);
    cells_.clear();
    hasCells_ = true;
}

int BroadPhase::FindOrAddCell(int32_t x, int32_t z) {
    if ((cells_.size() + 1) * 2 > table_.size()) {
        // Grow: rehash every cell seen so far, keeping their indices.
        std::vector<Cell> keep;
        keep.swap(cells_);
        ResetCells(keep.size() * 2 + 16);
        cells_.swap(keep);
        for (size_t c = 0; c < cells_.size(); ++c) {
            uint64_t h =
                (CellKey(cells_[c].x, cells_[c].z) * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_);
            while (table_[h] >= 0)
                h = (h + 1) & tableMask_;
            table_[h] = int(c);
        }
    }
    uint64_t key = CellKey(x, z);
    uint64_t h = (key * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_);
    for (;; h = (h + 1) & tableMask_) {
        int c = table_[h];
        if (c < 0) {
            c = int(cells_.size());
            table_[h] = c;
            cells_.push_back({x, z, 0, 0});
            return c;
        }
        const Cell& cell = cells_[size_t(c)];
        if (cell.x == x && cell.z == z) return c;
    }
}

void BroadPhase::Build(const std::vector<Box>& boxes, float cellSize) {
    boxes_ = &boxes;
    size_t n = boxes.size();
    if (!(cellSize > 0)) cellSize = AutoCellSize(boxes);
    float cell = std::clamp(cellSize, 0.25f, 1.0e4f);
    if (cell != cell_ || !hasCells_) {
        cell_ = cell;
        inv_ = 1.0f / cell_;
        hasCells_ = false;
    }

    ranges_.swap(lastRanges_);
    boxCells_.swap(lastBoxCells_);
    boxFirst_.swap(lastBoxFirst_);
    ranges_.resize(n);
    oversized_.clear();
    size_t records = 0;
    Range* ranges = ranges_.data();
    for (size_t i = 0; i < n; ++i) {
        const Box& b = boxes[i];
        Range r{0, 0, 0, 0, false, false};
        // x - x is 0 for a finite x and NaN otherwise; one test for all six.
        float nonFinite = (b.min.x - b.min.x) + (b.min.y - b.min.y) + (b.min.z - b.min.z) +
                          (b.max.x - b.max.x) + (b.max.y - b.max.y) + (b.max.z - b.max.z);
        r.valid = nonFinite == 0;
        if (r.valid) {
            r.x0 = CellOf(b.min.x);
            r.x1 = CellOf(b.max.x);
            r.z0 = CellOf(b.min.z);
            r.z1 = CellOf(b.max.z);
            int64_t cells = (int64_t(r.x1) - r.x0 + 1) * (int64_t(r.z1) - r.z0 + 1);
            if (cells > kMaxCellsPerBox) {
                r.oversized = true;
                oversized_.push_back(int(i));
            } else {
                records += size_t(cells);
            }
        }
        ranges[i] = r;
    }

    // Cells seen long ago pile up as boxes move on: start afresh when they outnumber the
    // cells in use by far. Until then a box in the same cells as last time keeps its ids.
    bool reuse = hasCells_;
    if (!hasCells_ || cells_.size() > 2 * records + 256) {
        ResetCells(records + 16);
        reuse = false;
    }
    size_t lastN = reuse ? std::min(lastRanges_.size(), n) : 0;
    // Four spare entries: a box's cells are copied four at a time, without a loop to end.
    boxCells_.resize(records + 4);
    recordBox_.resize(records + 4);
    boxFirst_.resize(n + 1);
    int* out = boxCells_.data();
    int* owner = recordBox_.data();
    int* first = boxFirst_.data();
    const Range* last = lastRanges_.data();
    const int* lastCells = lastBoxCells_.data();
    const int* lastFirst = lastBoxFirst_.data();
    int k = 0;
    for (size_t i = 0; i < n; ++i) {
        first[i] = k;
        const Range& r = ranges[i];
        if (!r.valid || r.oversized) continue;
        if (i < lastN && last[i] == r) {
            int e = lastFirst[i], count = lastFirst[i + 1] - e;
            if (count <= 4) {
                for (int q = 0; q < 4; ++q) {
                    out[k + q] = lastCells[e + q];
                    owner[k + q] = int(i);
                }
                k += count;
                continue;
            }
            for (int q = 0; q < count; ++q, ++k) {
                out[k] = lastCells[e + q];
                owner[k] = int(i);
            }
            continue;
        }
        for (int32_t x = r.x0; x <= r.x1; ++x)
            for (int32_t z = r.z0; z <= r.z1; ++z, ++k) {
                out[k] = FindOrAddCell(x, z);
                owner[k] = int(i);
            }
    }
    first[n] = k;

    // Each cell's boxes side by side, in box order; only the cells in use are visited.
    Cell* cells = cells_.data();
    touched_.resize(records);
    int* touched = touched_.data();
    int used = 0;
    for (int e = 0; e < k; ++e) {
        int c = out[e];
        if (cells[c].count++ == 0) touched[used++] = c;
    }
    busy_.clear();
    int sum = 0;
    for (int t = 0; t < used; ++t) {
        Cell& cell = cells[touched[t]];
        cell.first = sum;
        sum += cell.count;
        if (cell.count >= 2) busy_.push_back(cell);
        cell.count = 0;  // refilled below
    }
    single_ = size_t(used) - busy_.size();
    cellItems_.resize(size_t(sum));
    int* items = cellItems_.data();
    for (int e = 0; e < k; ++e) {
        Cell& cell = cells[out[e]];
        items[cell.first + cell.count++] = owner[e];
    }
    for (int t = 0; t < used; ++t)
        cells[touched[t]].count = 0;  // zero for the next build's count
}

}  // namespace kerb
