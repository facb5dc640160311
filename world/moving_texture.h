#pragma once
// Scrolls the main texture of the object's material with game time.
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace kerb {

class Renderer;

class MovingTexture : public Component {
  public:
    float scrollSpeed = 0.5f;  // offset units per second
    Ref<Renderer> rend;
    Vec2 tmpV2{0};
    std::string texName = "_MainTex";

    void OnStart() override;
    void OnUpdate() override;

    KERB_DECLARE(MovingTexture, KERB_FIELDS(scrollSpeed), KERB_STATE(tmpV2))
};

}  // namespace kerb
