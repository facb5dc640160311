#pragma once
// Whether a prop's renderer is on screen, without resolving it every frame: most spinners
// and wheels of a city are out of view most frames. A frame that finds the renderer out of
// view stops asking until its object's visibility hook says it may be back. A renderer on
// another object sends no hooks here, so it is asked every frame.
#include "engine/core/handle.h"

namespace kerb {

class Renderer;
class SceneObject;

class OnScreenWatch {
  public:
    // The renderer when it is on screen, else nullptr.
    Renderer* Visible(const Ref<Renderer>& rend, const SceneObject& self);
    // From the owner's OnBecameVisible.
    void MayBeSeen() { quiet_ = false; }

  private:
    bool quiet_ = false;
    detail::SlotId quietFor_{};  // the renderer found out of view; another one is asked
};

}  // namespace kerb
