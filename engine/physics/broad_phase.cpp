/*
 * Files boxes in a hashed grid so that overlapping pairs can be found cheaply. entries_, places_
 * and mark_ share one index, the entry's number, and grow and shrink together. PlaceOf turns a box
 * into a range of cells; Put, Shift and Take file it there through FindOrAddCell, Insert and
 * Erase, which also keep each entry's count of neighbours from other groups. Settle, run at the
 * start of a pair look-up, decides the cell size and refiles everything when it changes. Until a
 * size exists, entries are stored but not placed.
 */
#include "engine/physics/broad_phase.h"

#include <algorithm>

namespace kerb {

namespace {
// Casting to unsigned first stops a negative z from spilling its sign bits over x: (-1, 2) gives
// 0xFFFFFFFF00000002.
uint64_t CellKey(int32_t x, int32_t z) {
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(z);
}
}  // namespace

int BroadPhase::Add(const Box& b, uint64_t group) {
    int id = int(entries_.size());
    ReserveFor(entries_, entries_.size() + 1);
    ReserveFor(places_, places_.size() + 1);
    ReserveFor(mark_, mark_.size() + 1);
    entries_.push_back({b, group});
    places_.emplace_back();
    mark_.push_back(0);
    if (cell_ > 0) Put(id, PlaceOf(b));
    return id;
}

void BroadPhase::Move(int id, const Box& b) {
    Place next = PlaceOf(b);
    const Place& now = places_[size_t(id)];
    if (next.where == now.where && next.x0 == now.x0 && next.x1 == now.x1 && next.z0 == now.z0 &&
        next.z1 == now.z1)
        return;  // the same cells
    if (now.where == kInCells && next.where == kInCells) {
        Shift(id, next);
        return;
    }
    Take(id);
    Put(id, next);
}

// From cells to others: out of those it no longer covers, into those it did not cover; in
// the ones it keeps, nothing changes.
void BroadPhase::Shift(int id, const Place& next) {
    Place& p = places_[size_t(id)];
    // A copy, because p is overwritten below while the old range and cell list are still needed.
    // Erasing comes first, so slots it frees can be taken again by the new cells.
    const Place old = p;
    auto covers = [](const Place& q, int32_t x, int32_t z) {
        return x >= q.x0 && x <= q.x1 && z >= q.z0 && z <= q.z1;
    };
    ForEachCellIndexOf(old, [&](int c) {
        if (!covers(next, cells_[size_t(c)].x, cells_[size_t(c)].z)) Erase(cells_[size_t(c)], id);
    });
    p.x0 = next.x0;
    p.x1 = next.x1;
    p.z0 = next.z0;
    p.z1 = next.z1;
    const bool oldInline = old.cellCount() <= kInlineCells;
    int k = 0;
    for (int32_t x = p.x0; x <= p.x1; ++x)
        for (int32_t z = p.z0; z <= p.z1; ++z, ++k) {
            int c = -1;
            if (!covers(old, x, z)) {
                c = FindOrAddCell(x, z);
                Insert(cells_[size_t(c)], id, p);
            } else if (oldInline) {
                // The old inline list gives a kept cell's index without a hash probe. Freed or
                // reused slots cannot match, as their coordinates lie outside the overlap of the
                // two ranges.
                for (int m = 0; m < old.cellCount(); ++m)
                    if (cells_[size_t(old.cells[m])].x == x && cells_[size_t(old.cells[m])].z == z)
                        c = old.cells[m];
            } else {
                c = FindCell(x, z);
            }
            if (k < kInlineCells) p.cells[k] = c;
        }
}

void BroadPhase::SetGroup(int id, uint64_t group) {
    Entry& e = entries_[size_t(id)];
    if (e.group == group) return;
    Place where = places_[size_t(id)];
    Take(id);  // its neighbours count it again under its new group
    e.group = group;
    Put(id, where);
}

void BroadPhase::Remove(int id) {
    Take(id);
    int last = int(entries_.size()) - 1;
    if (id != last) {
        // The last entry's cells must learn its new number while places_[last] still describes
        // them. Crowd counts do not change, as no box moves.
        Renumber(last, id);
        entries_[size_t(id)] = entries_[size_t(last)];
        places_[size_t(id)] = places_[size_t(last)];
        mark_[size_t(id)] = mark_[size_t(last)];
    }
    entries_.pop_back();
    places_.pop_back();
    mark_.pop_back();
}

void BroadPhase::SetCellSize(float metres) {
    wanted_ = metres > 0 ? metres : 0;
    if (wanted_ == 0) decidedFor_ = 0;  // taken afresh at the next look-up
}

BroadPhase::Place BroadPhase::PlaceOf(const Box& b) const {
    Place p;
    // x - x is 0 for a finite x and NaN otherwise; one test for all six.
    float nonFinite = (b.min.x - b.min.x) + (b.min.y - b.min.y) + (b.min.z - b.min.z) +
                      (b.max.x - b.max.x) + (b.max.y - b.max.y) + (b.max.z - b.max.z);
    if (nonFinite != 0) return p;
    p.x0 = CellOf(b.min.x);
    p.x1 = CellOf(b.max.x);
    p.z0 = CellOf(b.min.z);
    p.z1 = CellOf(b.max.z);
    // CellOf limits indices to a thousand million either way, so a span needs 64 bits, and the
    // product of two, about 4e18, still fits.
    int64_t cells = (int64_t(p.x1) - p.x0 + 1) * (int64_t(p.z1) - p.z0 + 1);
    p.where = cells > kMaxCellsPerBox ? kAside : kInCells;
    return p;
}

void BroadPhase::Put(int id, const Place& where) {
    Place& p = places_[size_t(id)];
    p = where;
    p.crowd = 0;  // counted as it goes in
    if (p.where == kAside) {
        p.aside = int32_t(oversized_.size());
        oversized_.push_back(id);
        return;
    }
    if (p.where != kInCells) return;
    int k = 0;
    for (int32_t x = p.x0; x <= p.x1; ++x)
        for (int32_t z = p.z0; z <= p.z1; ++z, ++k) {
            int c = FindOrAddCell(x, z);
            Insert(cells_[size_t(c)], id, p);
            if (k < kInlineCells) p.cells[k] = c;
        }
}

void BroadPhase::Take(int id) {
    Place& p = places_[size_t(id)];
    if (p.where == kAside) {
        // The last id takes the freed slot and has its stored index corrected, so leaving the list
        // costs the same at any length.
        int32_t moved = oversized_.back();
        oversized_[size_t(p.aside)] = moved;
        places_[size_t(moved)].aside = p.aside;
        oversized_.pop_back();
    } else if (p.where == kInCells) {
        ForEachCellOf(p, [&](Cell& cell) { Erase(cell, id); });
    }
    p.where = kOut;
}

void BroadPhase::Renumber(int from, int to) {
    Place& p = places_[size_t(from)];
    if (p.where == kAside) {
        oversized_[size_t(p.aside)] = to;
    } else if (p.where == kInCells) {
        ForEachCellOf(p, [&](Cell& cell) { Replace(cell, from, to); });
    }
}

// Raises the count on both sides: with two entries of other groups already here, p.crowd goes up
// by 2 and each of theirs by 1. Two entries sharing three cells count each other three times.
void BroadPhase::Insert(Cell& cell, int32_t id, Place& p) {
    const uint64_t group = entries_[size_t(id)].group;
    ForEachItem(cell, [&](int32_t e) {
        if (entries_[size_t(e)].group == group) return;
        ++places_[size_t(e)].crowd;
        ++p.crowd;
    });
    if (cell.count < Cell::kInline) {
        cell.items[cell.count++] = id;
        return;
    }
    // A cell gets its list at its fifth entry and keeps the index afterwards, even when emptied
    // and reused, so the list's memory is used again.
    if (cell.more < 0) {
        cell.more = int32_t(overflow_.size());
        overflow_.emplace_back();
    }
    overflow_[size_t(cell.more)].push_back(id);
    ++cell.count;
}

// Undoes what Insert counted, so the entry's group must still be the one it went in with; SetGroup
// takes the entry out before changing it for this reason.
void BroadPhase::Erase(Cell& cell, int32_t id) {
    const uint64_t group = entries_[size_t(id)].group;
    Place& p = places_[size_t(id)];
    ForEachItem(cell, [&](int32_t e) {
        if (entries_[size_t(e)].group == group) return;
        --places_[size_t(e)].crowd;
        --p.crowd;
    });
    // The last entry fills the hole.
    int32_t last;
    if (cell.count > Cell::kInline) {
        std::vector<int32_t>& more = overflow_[size_t(cell.more)];
        last = more.back();
        more.pop_back();
    } else {
        last = cell.items[cell.count - 1];
    }
    --cell.count;
    // count is already lowered, so the search covers exactly what remains. Going from five entries
    // to four, the one popped from the overflow list moves into the inline slot id held.
    if (last != id) Replace(cell, id, last);
    if (cell.count == 0) FreeCell(int(&cell - cells_.data()));
}

// from must be in the cell: when it is not among the inline items, the overflow list is taken to
// exist.
void BroadPhase::Replace(Cell& cell, int32_t from, int32_t to) {
    int inl = std::min(cell.count, Cell::kInline);
    for (int k = 0; k < inl; ++k)
        if (cell.items[k] == from) {
            cell.items[k] = to;
            return;
        }
    for (int32_t& e : overflow_[size_t(cell.more)])
        if (e == from) {
            e = to;
            return;
        }
}

// A width is the larger of the x and z extents. For widths 1, 2, 3 and 10 the element picked is 3,
// so cells are 6 m.
float BroadPhase::AutoCellSize() {
    // Twice the median width keeps most boxes within one to four cells.
    std::vector<float> widths;  // rarely wanted: not kept
    widths.reserve(entries_.size());
    for (auto& e : entries_) {
        const Box& b = e.box;
        float w = std::max(b.max.x - b.min.x, b.max.z - b.min.z);
        if (std::isfinite(w)) widths.push_back(w);
    }
    float size = 4.0f;
    if (!widths.empty()) {
        auto mid = widths.begin() + std::ptrdiff_t(widths.size() / 2);
        std::nth_element(widths.begin(), mid, widths.end());
        size = 2.0f * *mid;
    }
    return size;
}

void BroadPhase::Settle() {
    float want = wanted_;
    size_t n = entries_.size();
    if (want == 0) {
        // Decided for 100 entries, the size is taken again at 201 or at 49.
        bool stale = decidedFor_ == 0 || n > 2 * decidedFor_ || 2 * n < decidedFor_;
        if (!stale && cell_ > 0) {
            want = cell_;
        } else if (n == 0) {
            return;  // nothing to take a size from yet
        } else {
            want = AutoCellSize();
            decidedFor_ = n;
        }
    }
    float cell = std::clamp(want, 0.25f, 1.0e4f);
    if (cell != cell_) Rebuild(cell);
}

void BroadPhase::Rebuild(float cell) {
    cell_ = cell;
    inv_ = 1.0f / cell;
    cells_.clear();
    freeCells_.clear();
    cellMark_.clear();
    overflow_.clear();
    oversized_.clear();
    ResetTable(entries_.size() * 2 + 16);
    for (size_t i = 0; i < entries_.size(); ++i)
        places_[i].where = kOut;
    for (size_t i = 0; i < entries_.size(); ++i)
        Put(int(i), PlaceOf(entries_[i].box));
}

// Makes a power of two of slots, at least twice expected: with 100 entries Rebuild asks for 216
// cells and gets 512 slots.
void BroadPhase::ResetTable(size_t expected) {
    tableBits_ = 4;
    while ((size_t(1) << tableBits_) < expected * 2)
        ++tableBits_;
    tableMask_ = (uint64_t(1) << tableBits_) - 1;
    table_.assign(size_t(1) << tableBits_, -1);
}

int BroadPhase::FindCell(int32_t x, int32_t z) const {
    // The probe ends because at least half of the table is empty, which FindOrAddCell keeps true.
    for (uint64_t h = Home(x, z);; h = (h + 1) & tableMask_) {
        int c = table_[h];
        if (c < 0) return -1;
        const Cell& cell = cells_[size_t(c)];
        if (cell.x == x && cell.z == z) return c;
    }
}

uint64_t BroadPhase::Home(int32_t x, int32_t z) const {
    // The table has at least 4 bits once ResetTable has run, so the shift stays below 64.
    return (CellKey(x, z) * 0x9E3779B97F4A7C15ull) >> (64 - tableBits_);
}

int BroadPhase::FindOrAddCell(int32_t x, int32_t z) {
    if ((cells_.size() + 1) * 2 > table_.size()) {
        // Grow: rehash the cells in use, keeping their indices.
        ResetTable(cells_.size() * 2 + 16);
        for (size_t c = 0; c < cells_.size(); ++c) {
            // A cell handed out but not yet filled would be dropped here, so callers must Insert
            // before asking for another.
            if (cells_[c].count == 0) continue;  // free
            uint64_t h = Home(cells_[c].x, cells_[c].z);
            while (table_[h] >= 0)
                h = (h + 1) & tableMask_;
            table_[h] = int(c);
        }
    }
    for (uint64_t h = Home(x, z);; h = (h + 1) & tableMask_) {
        int c = table_[h];
        if (c < 0) {
            if (freeCells_.empty()) {
                c = int(cells_.size());
                ReserveFor(cells_, cells_.size() + 1);
                ReserveFor(cellMark_, cellMark_.size() + 1);
                cellMark_.push_back(0);
                cells_.emplace_back();
            } else {
                c = freeCells_.back();
                freeCells_.pop_back();
            }
            table_[h] = c;
            cells_[size_t(c)].x = x;
            cells_[size_t(c)].z = z;
            return c;
        }
        const Cell& cell = cells_[size_t(c)];
        if (cell.x == x && cell.z == z) return c;
    }
}

// An empty cell leaves the table (moving later entries of its run back, as linear probing
// needs) and its slot is used for the next new cell, so cells met long ago do not pile up.
void BroadPhase::FreeCell(int c) {
    uint64_t i = Home(cells_[size_t(c)].x, cells_[size_t(c)].z);
    while (table_[i] != c)
        i = (i + 1) & tableMask_;
    for (uint64_t j = i;;) {
        j = (j + 1) & tableMask_;
        int e = table_[j];
        if (e < 0) break;
        uint64_t home = Home(cells_[size_t(e)].x, cells_[size_t(e)].z);
        // An entry may stay only if its home lies after the hole i and no later than j, going
        // round the end of the table. With i = 3 and j = 5, home 4 stays; home 2 moves to 3, as a
        // search from 2 would stop at the hole.
        bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        table_[i] = e;
        i = j;
    }
    table_[i] = -1;
    freeCells_.push_back(c);
}

}  // namespace kerb
