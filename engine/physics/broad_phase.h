#pragma once
// Broad phase: a uniform grid over the ground plane (x, z) whose entries stay from one step
// to the next. An entry is placed in the cells its box covers when it is added, moves to
// other cells only when its box leaves them, and goes when it is removed, so an entry that
// stays put costs nothing; one that moves leaves only the cells it no longer covers and
// enters only the new ones. Pairs are looked up only for the entries that changed, against
// all, walking each cell they are in once. Entries of one group (the colliders of one body,
// or all those without one) never pair, and an entry that shares no cell with another
// group's is not looked up in the grid at all. The city is flat, so height is only compared
// box against box. A pair sharing several cells is reported only from the cell holding the
// low corner of their overlap, so no pair is reported twice and no set of seen pairs is
// kept. Boxes covering more than kMaxCellsPerBox cells (ground planes, huge volumes) are
// kept aside and tested against every box; boxes that are not finite are left out.
//
// Which pairs are found does not depend on the cell size, so it is decided rarely: when
// pairs are first asked for, and again once the number of entries has doubled or halved.
#include <algorithm>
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

    // Entries are numbered 0 .. size() - 1. Remove moves the last entry into the hole, as
    // the owner's list of them does.
    int Add(const Box& b, uint64_t group = 0);
    void Set(int id, const Box& b) {
        entries_[size_t(id)].box = b;
        if (!(cell_ > 0)) return;  // placed when the size is decided
        // Most boxes are still in the same cells: told without a call.
        const Place& p = places_[size_t(id)];
        if (p.where == kInCells && InSameCells(p, b)) return;
        Move(id, b);
    }
    const Box& box(int id) const { return entries_[size_t(id)].box; }
    // Touching counts. Without early outs: the pair loops branch once on the whole test,
    // which rarely passes, instead of on each comparison, which the predictor cannot learn.
    static bool Overlap(const Box& a, const Box& b) {
        return (a.min.x <= b.max.x) & (b.min.x <= a.max.x) & (a.min.z <= b.max.z) &
               (b.min.z <= a.max.z) & (a.min.y <= b.max.y) & (b.min.y <= a.max.y);
    }
    void SetGroup(int id, uint64_t group);
    void Remove(int id);
    void Prefetch(int id) const {
        __builtin_prefetch(&entries_[size_t(id)]);
        __builtin_prefetch(&places_[size_t(id)]);
    }
    size_t size() const { return entries_.size(); }

    // `metres` <= 0 (the default) picks twice the median box width.
    void SetCellSize(float metres);
    // fn(i, j) once for every pair of overlapping boxes (touching counts) of two groups of
    // which i or j is in `changed` (distinct entries); i is the one in `changed`, or both are.
    template <class F>
    void ForEachPairOf(const std::vector<int>& changed, F&& fn);

    float cellSize() const { return cell_; }
    size_t cellCount() const { return cells_.size() - freeCells_.size(); }  // holding boxes
    size_t oversizedCount() const { return oversized_.size(); }

  private:
    enum : uint8_t { kOut, kInCells, kAside };
    static constexpr int kInlineCells = 4;
    struct Entry {
        Box box;
        uint64_t group;
    };
    struct Place {
        int32_t x0 = 0, x1 = -1, z0 = 0, z1 = -1;
        uint8_t where = kOut;
        int32_t crowd = 0;  // entries of other groups in its cells, once per cell shared
        int32_t aside = -1;                // index in oversized_ when kAside
        int32_t cells[kInlineCells] = {};  // its cells, when it has this many or fewer
        int cellCount() const { return (x1 - x0 + 1) * (z1 - z0 + 1); }
    };
    // Half a cache line: a city's cells hold one or two boxes, so more inline would be
    // empty memory; the rest (rare) go to overflow_.
    struct alignas(32) Cell {
        static constexpr int kInline = 4;
        int32_t x, z;
        int32_t count = 0;
        int32_t more = -1;  // its list in overflow_, once it has needed one
        int32_t items[kInline];
    };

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
    Place PlaceOf(const Box& b) const;
    // The box is finite and covers exactly these cells.
    bool InSameCells(const Place& p, const Box& b) const {
        bool finite = (b.min.x - b.min.x == 0) & (b.min.y - b.min.y == 0) &
                      (b.min.z - b.min.z == 0) & (b.max.x - b.max.x == 0) &
                      (b.max.y - b.max.y == 0) & (b.max.z - b.max.z == 0);
        return finite & (CellOf(b.min.x) == p.x0) & (CellOf(b.max.x) == p.x1) &
               (CellOf(b.min.z) == p.z0) & (CellOf(b.max.z) == p.z1);
    }
    void Move(int id, const Box& b);
    void Shift(int id, const Place& next);
    void Put(int id, const Place& p);
    void Take(int id);
    void Renumber(int from, int to);
    void Settle();
    void Rebuild(float cell);
    float AutoCellSize();
    void ResetTable(size_t expected);
    uint64_t Home(int32_t x, int32_t z) const;
    int FindOrAddCell(int32_t x, int32_t z);
    void FreeCell(int c);
    int FindCell(int32_t x, int32_t z) const;
    void Insert(Cell& cell, int32_t id, Place& p);
    void Erase(Cell& cell, int32_t id);
    void Replace(Cell& cell, int32_t from, int32_t to);
    template <class F>
    void ForEachCellOf(const Place& p, F&& fn);
    template <class F>
    void ForEachCellIndexOf(const Place& p, F&& fn);
    template <class F>
    void ForEachItem(const Cell& cell, F&& fn) const;

    std::vector<Entry> entries_;
    std::vector<Place> places_;
    std::vector<uint32_t> mark_;  // the query an entry was last listed as changed in
    uint32_t query_ = 0;
    float wanted_ = 0;          // SetCellSize's; 0: automatic
    float cell_ = 0, inv_ = 0;  // 0 until decided; nothing is placed before
    size_t decidedFor_ = 0;     // entries when the automatic size was taken
    std::vector<Cell> cells_;   // the cells holding entries, and free ones
    std::vector<int32_t> freeCells_;
    std::vector<std::vector<int32_t>> overflow_;
    std::vector<uint32_t> cellMark_;  // the query a cell was last touched in
    std::vector<int32_t> touched_;
    std::vector<int32_t> overflowScratch_;
    static constexpr int kMaxCellItems = 64;
    std::vector<int32_t> table_;  // open addressing: cell index or -1
    uint64_t tableMask_ = 0;
    int tableBits_ = 0;
    std::vector<int32_t> oversized_;
};

// Room for n with a quarter to spare: lists as long as the colliders stay within a quarter
// of what they hold, where doubling would leave up to as much again unused.
template <class T>
void ReserveFor(std::vector<T>& v, size_t n) {
    if (v.capacity() < n) v.reserve(n + n / 4 + 16);
}

template <class F>
void BroadPhase::ForEachItem(const Cell& cell, F&& fn) const {
    int inl = std::min(cell.count, Cell::kInline);
    for (int k = 0; k < inl; ++k)
        fn(cell.items[k]);
    if (cell.count > Cell::kInline)
        for (int32_t e : overflow_[size_t(cell.more)])
            fn(e);
}

template <class F>
void BroadPhase::ForEachCellIndexOf(const Place& p, F&& fn) {
    int n = p.cellCount();
    if (n <= kInlineCells) {
        for (int k = 0; k < n; ++k)
            fn(p.cells[k]);
        return;
    }
    for (int32_t x = p.x0; x <= p.x1; ++x)
        for (int32_t z = p.z0; z <= p.z1; ++z)
            fn(FindCell(x, z));
}

template <class F>
void BroadPhase::ForEachCellOf(const Place& p, F&& fn) {
    int n = p.cellCount();
    if (n <= kInlineCells) {
        for (int k = 0; k < n; ++k)
            fn(cells_[size_t(p.cells[k])]);
        return;
    }
    for (int32_t x = p.x0; x <= p.x1; ++x)
        for (int32_t z = p.z0; z <= p.z1; ++z)
            fn(cells_[size_t(FindCell(x, z))]);
}

template <class F>
void BroadPhase::ForEachPairOf(const std::vector<int>& changed, F&& fn) {
    Settle();
    if (++query_ == 0) {  // wrapped: old marks could read as this query's
        std::fill(mark_.begin(), mark_.end(), 0u);
        std::fill(cellMark_.begin(), cellMark_.end(), 0u);
        query_ = 1;
    }
    const uint32_t q = query_;
    uint32_t* mark = mark_.data();
    for (int d : changed)
        mark[d] = q;
    const Entry* entries = entries_.data();
    // The cells of changed entries with another group's entry beside them, each once; the
    // entries kept aside, against the changed ones here.
    touched_.clear();
    const size_t n = changed.size();
    for (size_t k = 0; k < n; ++k) {
        if (k + 8 < n) __builtin_prefetch(&places_[size_t(changed[k + 8])]);
        const int d = changed[k];
        const Place& p = places_[size_t(d)];
        if (p.where == kOut) continue;
        const Box a = entries[d].box;
        const uint64_t group = entries[d].group;
        // A pair of two changed entries is reported from the lower one.
        auto pairs = [&](int e) {
            return (entries[e].group != group) & ((mark[e] != q) | (e > d));
        };
        if (p.where == kAside) {
            for (size_t e = 0; e < entries_.size(); ++e)
                if ((places_[e].where != kOut) & pairs(int(e)) & Overlap(a, entries[e].box))
                    fn(d, int(e));
            continue;
        }
        for (int32_t o : oversized_)
            if (pairs(o) & Overlap(a, entries[o].box)) fn(d, int(o));
        if (p.crowd == 0) continue;  // alone in its cells, or with its own group only
        ForEachCellIndexOf(p, [&](int c) {
            if (cellMark_[size_t(c)] == q) return;
            cellMark_[size_t(c)] = q;
            touched_.push_back(c);
        });
    }
    // Each touched cell once: its pairs with a changed side, reported from the cell holding
    // the low corner of their overlap.
    int32_t items[kMaxCellItems];
    const size_t cells = touched_.size();
    for (size_t k = 0; k < cells; ++k) {
        if (k + 4 < cells) __builtin_prefetch(&cells_[size_t(touched_[k + 4])]);
        const Cell& cell = cells_[size_t(touched_[k])];
        const int32_t* list = cell.items;
        int count = cell.count;
        if (count > Cell::kInline) {
            if (size_t(count) > std::size(items)) {
                overflowScratch_.assign(cell.items, cell.items + Cell::kInline);
                const auto& more = overflow_[size_t(cell.more)];
                overflowScratch_.insert(overflowScratch_.end(), more.begin(), more.end());
                list = overflowScratch_.data();
            } else {
                std::copy(cell.items, cell.items + Cell::kInline, items);
                const auto& more = overflow_[size_t(cell.more)];
                std::copy(more.begin(), more.end(), items + Cell::kInline);
                list = items;
            }
        }
        for (int i = 0; i < count; ++i) {
            const int32_t ia = list[i];
            const Box a = entries[ia].box;
            const uint64_t group = entries[ia].group;
            const bool changedA = mark[ia] == q;
            for (int j = i + 1; j < count; ++j) {
                const int32_t ib = list[j];
                const Box& b = entries[ib].box;
                if (!((changedA | (mark[ib] == q)) & (entries[ib].group != group) & Overlap(a, b)))
                    continue;
                if (CellOf(std::max(a.min.x, b.min.x)) != cell.x ||
                    CellOf(std::max(a.min.z, b.min.z)) != cell.z)
                    continue;  // reported from another cell
                if (changedA)
                    fn(int(ia), int(ib));
                else
                    fn(int(ib), int(ia));
            }
        }
    }
}

}  // namespace kerb
