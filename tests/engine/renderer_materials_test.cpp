// A renderer's materials: any number of them, kept through copies of the list and of the
// renderer, and read and written by name as a list of materials.
#include "engine/render/renderer.h"
#include "tests/support/test_world.h"

namespace kerb::test {
namespace {

struct RendererMaterials : TestWorld {
    std::vector<Material*> mats;
    void SetUp() override {
        for (int i = 0; i < 5; ++i)
            mats.push_back(world.assets().Add<Material>("M" + std::to_string(i)));
    }
    static std::vector<Material*> Of(const MaterialList& l) { return {l.begin(), l.end()}; }
    MaterialList First(size_t n, bool reversed = false) const {
        MaterialList l;
        for (size_t i = 0; i < n; ++i)
            l.push_back(mats[reversed ? 4 - i : i]);
        return l;
    }
};

// Lists of one or two are kept inline and longer ones on the heap: every size is copied,
// and assigned over lists shorter and longer than itself.
TEST_F(RendererMaterials, EverySizeCopiesAndAssignsWhole) {
    for (size_t n = 0; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const std::vector<Material*> want(mats.begin(), mats.begin() + std::ptrdiff_t(n));
        MaterialList list = First(n);
        EXPECT_EQ(Of(list), want);
        MaterialList copy(list);
        copy.push_back(nullptr);
        EXPECT_EQ(Of(list), want) << "a copy is a list of its own";
        EXPECT_EQ(copy.size(), n + 1);
        for (size_t other : {0, 1, 3, 5}) {
            MaterialList over = First(other, true);
            over = list;
            EXPECT_EQ(Of(over), want) << "over " << other;
            over = {mats[4]};
            EXPECT_EQ(Of(over), std::vector<Material*>{mats[4]});
        }
    }
}

TEST_F(RendererMaterials, TravelByNameAndWithACopiedRenderer) {
    SceneObject* o = Create("Thing");
    auto* r = o->AddComponent<Renderer>();
    const FieldInfo* f = r->type().FindField("materials");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, ValueKind::List);
    EXPECT_EQ(f->elementKind, ValueKind::Asset);
    EXPECT_EQ(f->assetKind, AssetKind::Material);

    const Value three(Value::List{Value(mats[0]), Value(mats[1]), Value(mats[2])});
    ASSERT_TRUE(f->set(*r, three));
    EXPECT_EQ(Of(r->materials), (std::vector<Material*>{mats[0], mats[1], mats[2]}));
    EXPECT_EQ(f->get(*r), three);
    Texture* tex = world.assets().Add<Texture>("Tex");
    EXPECT_FALSE(f->set(*r, Value(Value::List{Value(mats[3]), Value(tex)})));
    EXPECT_EQ(r->materials.size(), 3u) << "a rejected list leaves the old one";

    SceneObject* copy = world.Instantiate(*o, Vec3(0), Identity());
    Renderer* twin = copy->GetComponent<Renderer>();
    EXPECT_EQ(Of(twin->materials), Of(r->materials));
    twin->SetMaterial(mats[4]);
    EXPECT_EQ(r->material(), mats[0]);
}

}  // namespace
}  // namespace kerb::test
