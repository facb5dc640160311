/*
 * Place searches the used batches from the last backwards and stops at one of the quad's kind or
 * at one the quad overlaps; Clear empties them but keeps their storage.
 */
#include "desktop/overlap_batcher.h"

namespace kerb::desktop {

namespace {
bool Overlap(const UiRect& a, const UiRect& b) {
    // Strict comparisons: boxes that only share an edge, such as 0..10 and 10..20, do not overlap.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}
}  // namespace

void OverlapBatcher::Clear() {
    for (size_t i = 0; i < used_; ++i)
        batches_[i].boxes.clear();
    used_ = 0;
}

size_t OverlapBatcher::Place(int kind, const UiRect& box) {
    size_t at = used_;
    for (size_t i = used_; i-- > 0;) {
        Batch& b = batches_[i];
        // Kind is tested before overlap: boxes within a batch keep the order they were placed in.
        if (b.kind == kind) {
            at = i;
            break;
        }
        bool blocked = false;
        for (auto& other : b.boxes)
            if (Overlap(other, box)) {
                blocked = true;
                break;
            }
        if (blocked) break;
    }
    if (at == used_) {
        if (used_ == batches_.size()) batches_.emplace_back();
        batches_[used_].kind = kind;
        ++used_;
    }
    batches_[at].boxes.push_back(box);
    return at;
}

}  // namespace kerb::desktop
