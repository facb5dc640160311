#pragma once
// Tunable cars as the garage and driving scenes hold them: the car, its child tagged
// "Tuning" with a palette and one object per category, and part objects that show one stock
// piece each (so that "part j of category c is installed" can be read off the car).
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "garage/car_locker.h"
#include "garage/car_part_category.h"
#include "garage/color_setting.h"
#include "garage/common_part.h"
#include "garage/original_part.h"

namespace kerb::test {

// Counts the part messages a part object receives.
class PartProbe : public Component {
  public:
    int trueCount = 0;
    int falseCount = 0;
    int paintCount = 0;
    void OnBtnPart(bool selected) { ++(selected ? trueCount : falseCount); }
    void PaintPart() { ++paintCount; }

    KERB_DECLARE(PartProbe, KERB_OPS(OnBtnPart, PaintPart))
};

struct CarSetup {
    std::vector<int> partsPerCategory{2, 2, 2};
    std::vector<Color> palette{Color::Red(), Color::Green(), Color::White()};
    bool locked = false;
    int price = 0;
    int index = 0;
};

inline std::string PieceName(int category, int part) {
    return "Body/Piece" + std::to_string(category) + "_" + std::to_string(part);
}

// Built switched off; whoever shows the car switches it on.
inline SceneObject* BuildCar(World& w, const std::string& name, const CarSetup& setup) {
    SceneObject* car = w.CreateObject(name);
    car->SetActive(false);
    auto* locker = car->AddComponent<CarLocker>();
    locker->carLocked = setup.locked;
    locker->carPrice = setup.price;
    locker->carIndex = setup.index;

    SceneObject* body = w.CreateObject("Body", car);
    auto* paint = w.assets().Add<Material>(name + "_paint");
    body->AddComponent<Renderer>()->materials = {paint};

    SceneObject* tuning = w.CreateObject("Tuning", car);
    tuning->SetTag("Tuning");
    SceneObject* colors = w.CreateObject("Colors", tuning);
    auto* palette = colors->AddComponent<ColorSetting>();
    palette->carColors = setup.palette;
    palette->carMaterial = {paint};
    palette->colorableParts = {ObjectRef(body)};

    for (int c = 0; c < int(setup.partsPerCategory.size()); ++c) {
        SceneObject* catObj = w.CreateObject("Category" + std::to_string(c), tuning);
        auto* category = catObj->AddComponent<CarPartCategory>();
        category->carPartCategoryIndex = c;
        for (int j = 0; j < setup.partsPerCategory[size_t(c)]; ++j) {
            SceneObject* partObj = w.CreateObject("Part" + std::to_string(j), catObj);
            auto* part = partObj->AddComponent<CommonPart>();
            part->carPartIndex = j;
            part->carPartIcon =
                w.assets().Add<Sprite>("icon" + std::to_string(c) + "_" + std::to_string(j));
            category->parts.push_back(part);
            SceneObject* piece = w.CreateObject(PieceName(c, j).substr(5), body);
            partObj->AddComponent<OriginalPart>()->originalPart = {ObjectRef(piece)};
            partObj->AddComponent<PartProbe>();
        }
    }
    return car;
}

// The one part shown in each category, -1 where none is (or several are).
inline std::vector<int> InstalledParts(const SceneObject* car) {
    std::vector<int> out;
    const SceneObject* tuning = car->Find("Tuning");
    for (SceneObject* catObj : tuning->children()) {
        auto* category = catObj->GetComponent<CarPartCategory>();
        if (!category) continue;
        int shown = -1, count = 0;
        for (size_t j = 0; j < category->parts.size(); ++j)
            if (car->Find(PieceName(category->carPartCategoryIndex, int(j)))->activeSelf()) {
                shown = int(j);
                ++count;
            }
        out.push_back(count == 1 ? shown : -1);
    }
    return out;
}

inline PartProbe* Probe(const SceneObject* car, int category, int part) {
    return car->Find("Tuning/Category" + std::to_string(category) + "/Part" + std::to_string(part))
        ->GetComponent<PartProbe>();
}

inline Color Paint(SceneObject* car) {
    return car->Find("Body")->GetComponent<Renderer>()->GetMaterialInstance()->GetColor("_Color");
}

}  // namespace kerb::test
