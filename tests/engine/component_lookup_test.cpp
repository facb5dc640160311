// Finding components by type: every answer is the one dynamic_cast gives, for lines of
// single bases, template bases, interfaces mixed in and types first seen late.
#include <string>
#include <vector>

#include "tests/support/test_world.h"

namespace kerb::test {

Component* AddTwinLamp(SceneObject& o);  // another file's Lamp

// Outside the unnamed namespace: a name shared with no other file's type.
struct Vehicle : Component {
    KERB_DECLARE(Vehicle)
};
struct Truck : Vehicle {
    KERB_DECLARE(Truck, KERB_BASE(Vehicle))
};
struct TowTruck : Truck {
    KERB_DECLARE(TowTruck, KERB_BASE(Truck))
};

namespace {

struct Towable {
    virtual ~Towable() = default;
};
// Several bases: no line of classes, dynamic_cast decides.
struct Trailer : Vehicle, Towable {};
template <class Tag>
struct Tagged : Vehicle {};
struct Van : Tagged<int> {};
struct Lamp : Component {};
// Never touched before the test adds it: its table is made mid-run.
struct Latecomer : TowTruck {};

template <class T>
std::vector<T*> ByDynamicCast(const SceneObject& o) {
    std::vector<T*> out;
    for (auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

class ComponentLookup : public TestWorld {
  protected:
    // One object holding one of each, in an order where no type comes first by accident.
    SceneObject* Garage() {
        SceneObject* o = Create("garage");
        o->AddComponent<Lamp>();
        o->AddComponent<Trailer>();
        o->AddComponent<Van>();
        o->AddComponent<TowTruck>();
        o->AddComponent<Truck>();
        o->AddComponent<Vehicle>();
        return o;
    }

    template <class T>
    void ExpectSameAsDynamicCast(const SceneObject& o, const char* what) {
        SCOPED_TRACE(what);
        std::vector<T*> want = ByDynamicCast<T>(o);
        EXPECT_EQ(o.GetComponents<T>(), want);
        EXPECT_EQ(o.GetComponent<T>(), want.empty() ? nullptr : want.front());
    }
};

TEST_F(ComponentLookup, EveryTypeFindsWhatDynamicCastFinds) {
    SceneObject* o = Garage();
    ExpectSameAsDynamicCast<Component>(*o, "Component");
    ExpectSameAsDynamicCast<Vehicle>(*o, "Vehicle");
    ExpectSameAsDynamicCast<Truck>(*o, "Truck");
    ExpectSameAsDynamicCast<TowTruck>(*o, "TowTruck");
    ExpectSameAsDynamicCast<const Truck>(*o, "const Truck");
    ExpectSameAsDynamicCast<Trailer>(*o, "Trailer");
    ExpectSameAsDynamicCast<Towable>(*o, "Towable");
    ExpectSameAsDynamicCast<Tagged<int>>(*o, "Tagged<int>");
    ExpectSameAsDynamicCast<Tagged<float>>(*o, "Tagged<float>");
    ExpectSameAsDynamicCast<Van>(*o, "Van");
    ExpectSameAsDynamicCast<Lamp>(*o, "Lamp");
    SceneObject* twin = Create("twin");
    AddTwinLamp(*twin);
    ExpectSameAsDynamicCast<Lamp>(*twin, "another file's Lamp");
    // A type first seen now, after the others' tables were made.
    ExpectSameAsDynamicCast<Latecomer>(*o, "Latecomer, absent");
    o->AddComponent<Latecomer>();
    ExpectSameAsDynamicCast<Latecomer>(*o, "Latecomer");
    ExpectSameAsDynamicCast<TowTruck>(*o, "TowTruck with Latecomer");
    ExpectSameAsDynamicCast<Vehicle>(*o, "Vehicle with Latecomer");
}

TEST_F(ComponentLookup, ByTableAndAcrossTheHierarchy) {
    SceneObject* top = Create("top");
    SceneObject* mid = Create("mid", top);
    SceneObject* low = Create("low", mid);
    auto* trailer = top->AddComponent<Trailer>();
    mid->AddComponent<Lamp>();
    auto* tow = low->AddComponent<TowTruck>();

    EXPECT_EQ(low->GetComponentInParent<Towable>(), trailer);
    EXPECT_EQ(low->GetComponentInParent<Vehicle>(), tow);
    EXPECT_EQ(mid->GetComponentInParent<Truck>(), nullptr);
    EXPECT_EQ(top->GetComponentInChildren<Truck>(), tow);
    EXPECT_EQ(top->GetComponentsInChildren<Vehicle>(), (std::vector<Vehicle*>{trailer, tow}));

    // The loaders' lookup by table, against the tables' own dynamic_cast.
    EXPECT_EQ(low->GetComponent(TypeOf<Truck>()), tow);
    EXPECT_EQ(top->GetComponent(TypeOf<Vehicle>()), trailer);
    EXPECT_EQ(top->GetComponent(TypeOf<Truck>()), nullptr);
    EXPECT_EQ(mid->GetComponent(TypeOf<Vehicle>()), nullptr);
}

}  // namespace
}  // namespace kerb::test
