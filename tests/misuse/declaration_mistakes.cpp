// Mistakes in a component's declaration that must not compile, one per KERB_CASE; the
// CTest table in tests/CMakeLists.txt gives each the words its error must say.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/declare.h"
#include "engine/core/type_registry.h"

namespace game {

struct Lap {
#if KERB_CASE == 4
    double seconds = 0;  // a record's member of a type no field may have
#else
    float seconds = 0;
#endif
    KERB_RECORD(Lap, seconds)
};

struct Other : kerb::Component {
    int n = 0;
    KERB_DECLARE(Other, KERB_FIELDS(n))
};

struct Gauge : kerb::Component {
#if KERB_CASE == 1
    double level = 0;
    KERB_DECLARE(Gauge, KERB_FIELDS(level))
#elif KERB_CASE == 2
    std::vector<unsigned> levels;
    KERB_DECLARE(Gauge, KERB_STATE(levels))
#elif KERB_CASE == 3
    Other* other = nullptr;  // a component is held by Ref<Other>
    KERB_DECLARE(Gauge, KERB_FIELDS(other))
#elif KERB_CASE == 4
    std::vector<Lap> laps;
    KERB_DECLARE(Gauge, KERB_FIELDS(laps))
#elif KERB_CASE == 5
    void SetLevel(double) {}
    KERB_DECLARE(Gauge, KERB_OPS(SetLevel))
#elif KERB_CASE == 6
    void OnTriggerEnter(kerb::Collider*) {}  // hides the hook, which takes a Collider&
    KERB_DECLARE(Gauge)
#elif KERB_CASE == 7
    void OnUpdate() const {}
    KERB_DECLARE(Gauge)
#elif KERB_CASE == 8
    int n = 0;
    KERB_DECLARE(Other, KERB_FIELDS(n))  // copied from another class
#elif KERB_CASE == 10
  private:
    void OnStart() override {}
  public:
    KERB_DECLARE(Gauge)
#elif KERB_CASE == 9
    long Level() const { return 0; }
    KERB_DECLARE(Gauge, KERB_OPS(Level))
#else
    // The control: the same file without a mistake compiles.
    float level = 0;
    std::vector<Lap> laps;
    void OnTriggerEnter(kerb::Collider&) override {}
    void SetLevel(float) {}
    KERB_DECLARE(Gauge, KERB_FIELDS(level, laps), KERB_OPS(SetLevel))
#endif
};

void Register() {
    kerb::TypeRegistry::Get().Add<Gauge>();
}

}  // namespace game
