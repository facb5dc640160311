#pragma once
// Gathers HUD quads of a few kinds (each drawn by its own shader) into as few draw calls as
// keep the picture: blending needs quads that overlap drawn in the order given, while quads
// apart from each other may be drawn in any order. A quad joins the latest batch of its
// kind unless a quad it overlaps went into a later batch.
#include <cstddef>
#include <vector>

#include "engine/ui/ui_layout.h"

namespace kerb::desktop {

class OverlapBatcher {
  public:
    void Clear();
    // The batch the quad goes into (batches are drawn in index order); a new one at the end
    // when no batch can take it.
    size_t Place(int kind, const UiRect& box);
    size_t size() const { return used_; }
    int kind(size_t batch) const { return batches_[batch].kind; }

  private:
    struct Batch {
        int kind = 0;
        std::vector<UiRect> boxes;
    };
    std::vector<Batch> batches_;  // kept across frames for their memory
    size_t used_ = 0;
};

}  // namespace kerb::desktop
