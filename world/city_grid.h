#pragma once
// The city's streets and buildings, made from a few numbers when the scene loads rather
// than written out object by object: a grid of roads every `blockSize` metres (through the
// origin), a road along each traffic path, a raised pavement on each block, ground in the
// frame the grid leaves at the edges, and up to four buildings per block with solid box
// colliders. A building is left out (the lot stays an open square) where it would stand
// within `clearance` metres of an object under `keepClear`, so mission points, start points
// and props stay reachable, or within `plazaRadius` of a plaza.
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace kerb {

class CityGrid : public Component {
  public:
    float size = 1000;     // the ground's side, metres, centred on the object
    float blockSize = 80;  // from one road's centre to the next
    float roadWidth = 12;
    float pavementWidth = 3;
    float minHeight = 8;  // buildings' height range
    float maxHeight = 40;
    int seed = 1;  // the buildings' heights and looks; the game's random is not used
    float clearance = 14;
    bool solidBuildings = true;
    std::vector<ObjectRef> keepClear;  // objects whose subtrees keep buildings away
    std::vector<ObjectRef> paths;      // objects whose children are waypoints of a loop
    // Open squares: no building within plazaRadius of these (the start, where the player
    // first drives off in any direction).
    std::vector<ObjectRef> plazas;
    float plazaRadius = 45;
    Mesh* mesh = nullptr;  // a unit box
    Material* groundMaterial = nullptr;
    Material* roadMaterial = nullptr;
    Material* pavementMaterial = nullptr;
    std::vector<Material*> buildingMaterials;

    int buildingCount = 0;  // made at the last build

    void OnCreate() override;

    KERB_DECLARE(CityGrid,
                 KERB_FIELDS(size, blockSize, roadWidth, pavementWidth, minHeight, maxHeight, seed,
                             clearance, solidBuildings, keepClear, paths, plazas, plazaRadius, mesh,
                             groundMaterial, roadMaterial, pavementMaterial, buildingMaterials),
                 KERB_STATE(buildingCount))
};

}  // namespace kerb
