#pragma once
// One race of the series, filled in by the scene.
#include <string>

#include "engine/core/assets.h"
#include "engine/core/handle.h"
#include "engine/core/type_registry.h"
#include "engine/core/value_traits.h"

namespace kerb {

struct MissionDef {
    Texture* briefPic = nullptr;  // carried for the designers; nothing shows it
    std::string briefText;
    ObjectRef missionPrefab;  // the race's content: on while the race runs
    int award = 0;
    std::string preface;
    bool showStatus = false;
    float outTime = 0;  // above 0: the race shows its timer display
};

// Records travel through Value as lists in declaration order:
// [briefPic, briefText, missionPrefab, award, preface, showStatus, outTime].
template <>
struct ValueTraits<MissionDef> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value To(const MissionDef& m) {
        return Value(Value::List{ValueTraits<Texture*>::To(m.briefPic), Value(m.briefText),
                                 Value(m.missionPrefab), Value(m.award), Value(m.preface),
                                 Value(m.showStatus), Value(m.outTime)});
    }
    static bool From(const Value& v, MissionDef& out) {
        auto* l = v.As<Value::List>();
        if (!l || l->size() != 7) return false;
        MissionDef m;
        const Value::List& f = *l;
        if (!ValueTraits<Texture*>::From(f[0], m.briefPic) ||
            !ValueTraits<std::string>::From(f[1], m.briefText) ||
            !ValueTraits<ObjectRef>::From(f[2], m.missionPrefab) || !f[3].ToInt(m.award) ||
            !ValueTraits<std::string>::From(f[4], m.preface) || !f[5].ToBool(m.showStatus) ||
            !f[6].ToFloat(m.outTime))
            return false;
        out = std::move(m);
        return true;
    }
};

// Scene data gives each race as {"briefPic": ..., "briefText": ..., ...}.
template <>
struct FieldDescriber<MissionDef> : RecordDescriber<MissionDef> {
    static void Members(RecordMembers& m) {
        m.Add<Texture*>("briefPic")
            .Add<std::string>("briefText")
            .Add<ObjectRef>("missionPrefab")
            .Add<int>("award")
            .Add<std::string>("preface")
            .Add<bool>("showStatus")
            .Add<float>("outTime");
    }
};

}  // namespace kerb
