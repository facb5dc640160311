/*
 * Plays a parsed script on a World, one command after the other, and ends at the first that fails.
 * Run marks the log and creates the Invariants, then hands each command to Exec, which finds
 * objects through Resolve and reports through Fail. The world steps in Frames alone, reached by
 * the run, frames, hold and drag commands; the others act between two frames. A stop request seen
 * in Frames sets stopped_, which makes Run return kRunInterrupted. The hooks are optional.
 */
#include "app/runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/platform.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"
#include "engine/vehicle/path_mover.h"

namespace kerb::app {

// Tries true and false first, then int, then float, then plain text. A number must use up the
// whole word, so 1e3 fails as an int at the "e" and becomes the float 1000, while 3 stays an int
// and a quoted 3 stays text. An integer too large for int falls through to float.
Value ParseLiteral(const std::string& w, bool quoted) {
    if (quoted) return Value(w);
    if (w == "true") return Value(true);
    if (w == "false") return Value(false);
    int i;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), i);
    if (ec == std::errc() && p == w.data() + w.size()) return Value(i);
    double d;
    auto [p2, ec2] = std::from_chars(w.data(), w.data() + w.size(), d);
    // from_chars also reads "inf" and "nan" as numbers; the finite test leaves those words as
    // text.
    if (ec2 == std::errc() && p2 == w.data() + w.size() && std::isfinite(d)) return Value(float(d));
    return Value(w);
}

Runner::Runner(World& world, const Script& script, std::FILE* err, RunnerHooks hooks)
    : world_(world), script_(script), err_(err), hooks_(std::move(hooks)) {}

// "#Player/Body" looks for Body from the object tagged Player, "@Type/Body" from the first active
// object with that component; any other path goes to FindAny whole. The result is null when
// nothing is found, so callers must test it.
SceneObject* Runner::Resolve(const std::string& path) const {
    if (path.empty()) return nullptr;
    auto slash = path.find('/');
    std::string head = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    SceneObject* base = nullptr;
    if (head[0] == '#') {
        base = world_.FindWithTag(head.substr(1));
    } else if (head[0] == '@') {
        const TypeInfo* t = TypeRegistry::Get().Find(head.substr(1));
        if (!t) return nullptr;
        world_.ForEachObject([&](SceneObject& o) {
            if (!base && o.ActiveInHierarchy() && o.GetComponent(*t)) base = &o;
        });
    } else {
        return world_.FindAny(path);
    }
    if (!base || rest.empty()) return base;
    return base->Find(rest);
}

// The stop request is asked for before every step, so a long run ends within a frame. There is no
// return value: callers learn of the cut only through stopped_.
void Runner::Frames(uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
        if (hooks_.stopRequested && hooks_.stopRequested()) {
            stopped_ = true;
            return;
        }
        world_.Step(kFrameSeconds);
        ++frames_;
        if (hooks_.afterFrame) hooks_.afterFrame();
    }
}

bool Runner::Fail(const Command& c, const std::string& message) {
    std::fprintf(err_, "%s:%d: %s\n", script_.file.c_str(), c.line, message.c_str());
    return false;
}

namespace {
// The tolerance grows with values above 1 and is a flat 1e-6 below: 2000 and 2000.001 are equal,
// as the limit is 0.002, and so are 0 and 1e-9. ExpectTimescale must tell those last two apart and
// so has its own test.
bool NearlyEqual(double a, double b) {
    return std::abs(a - b) <= 1e-6 * std::max({1.0, std::abs(a), std::abs(b)}) ||
           std::abs(a - b) < 1e-12;
}

// Compares a field or store value with what the script wrote.
bool Matches(const Value& have, const std::string& want, bool quoted) {
    Value w = ParseLiteral(want, quoted);
    float hf, wf;
    // Text or a quoted word has to match to the letter. This comes before the number test, so that
    // a stored string is not compared with a tolerance.
    if (have.kind() == ValueKind::String || quoted) return have.ToText() == want;
    if (have.ToFloat(hf) && w.ToFloat(wf)) return NearlyEqual(hf, wf);
    if (have.kind() == ValueKind::Bool) return have == w;
    return have.ToText() == want;
}
}  // namespace

namespace {
// Seconds of real time as whole frames, at least one.
uint64_t FramesOf(double seconds) {
    // With frames of 1/60 s, 0.5 s gives 30; 0.001 s rounds to 0 and is raised to 1, so a hold
    // lasts at least one step and Drag does not divide by zero.
    return std::max<uint64_t>(1, uint64_t(std::llround(seconds / kFrameSeconds)));
}

std::string Vec3Text(Vec3 v) {
    return fmt::format("({:.3f}, {:.3f}, {:.3f})", v.x, v.y, v.z);
}
}  // namespace

// Plays one finger: a frame for the touch down, n frames of moves, a frame for the lift, so 0.5 s
// takes 32 frames. Each phase goes to the input as a touch and to the widget's EventTrigger as
// pointer events, both before the frame that is to see them. A null widget gets touches alone.
void Runner::Drag(SceneObject* widget, Vec2 delta, double seconds) {
    // A widget's screen position is its object's local position; the screen is dragged from
    // its middle.
    const Platform& p = world_.platform();
    Vec2 from = widget ? Vec2(widget->localPosition())
                       : Vec2(float(p.screenWidth) / 2, float(p.screenHeight) / 2);
    EventTrigger* trigger = widget ? widget->GetComponent<EventTrigger>() : nullptr;
    Input& in = world_.input();
    uint64_t n = FramesOf(seconds);
    auto send = [&](PointerEventType type, Vec2 pos, Vec2 d) {
        // Asked again for each event, since the frames in between can switch the trigger off in
        // mid-drag.
        if (!trigger || !trigger->IsActiveAndEnabled()) return;
        PointerEventData e;
        e.position = pos;
        e.delta = d;
        trigger->Dispatch(type, e);
    };
    in.QueueTouches({Touch{0, TouchPhase::Began, from, Vec2(0)}});
    send(PointerEventType::PointerDown, from, Vec2(0));
    send(PointerEventType::BeginDrag, from, Vec2(0));
    Frames(1);
    Vec2 prev = from;
    for (uint64_t i = 1; i <= n; ++i) {
        // Worked out from the start each time, not summed up, so rounding does not pile up and the
        // last move (i == n) lands on from + delta.
        Vec2 pos = from + delta * (float(i) / float(n));
        in.QueueTouches({Touch{0, TouchPhase::Moved, pos, pos - prev}});
        send(PointerEventType::Drag, pos, pos - prev);
        Frames(1);
        prev = pos;
    }
    in.QueueTouches({Touch{0, TouchPhase::Ended, prev, Vec2(0)}});
    send(PointerEventType::EndDrag, prev, Vec2(0));
    send(PointerEventType::PointerUp, prev, Vec2(0));
    Frames(1);
}

// Args hold the script's words with the command itself first: in "place #Player at X" the objects
// are a[1] and a[3], while for the expect commands a[1] is the kind and the operands start at
// a[2]. When this returns false, Fail has already printed the reason.
bool Runner::Exec(const Command& c) {
    const auto& a = c.args;
    auto need = [&](const std::string& path, SceneObject*& out) {
        out = Resolve(path);
        if (!out) return Fail(c, fmt::format("no object \"{}\"", path));
        return true;
    };
    SceneObject* o = nullptr;
    switch (c.cmd) {
        case Cmd::Run:
            // There is no minimum as in FramesOf: less than half a frame, such as 0.005 s, rounds
            // to 0 and runs nothing.
            Frames(uint64_t(std::llround(c.number / kFrameSeconds)));
            return true;
        case Cmd::Frames:
            Frames(uint64_t(c.number));
            return true;
        case Cmd::Click: {
            if (!need(a[1], o)) return false;
            auto* b = o->GetComponent<Button>();
            if (!b) return Fail(c, fmt::format("\"{}\" has no button", a[1]));
            if (!b->Click())
                return Fail(
                    c, fmt::format(
                           "button \"{}\" cannot be clicked now (switched off or not interactable)",
                           a[1]));
            return true;
        }
        case Cmd::Toggle: {
            if (!need(a[1], o)) return false;
            auto* t = o->GetComponent<Toggle>();
            if (!t) return Fail(c, fmt::format("\"{}\" has no toggle", a[1]));
            if (!t->IsActiveAndEnabled())
                return Fail(c, fmt::format("toggle \"{}\" is switched off", a[1]));
            t->SetIsOn(c.flag);
            return true;
        }
        case Cmd::Key:
            world_.input().QueueKeyRelease(a[1]);
            return true;
        case Cmd::Hold:
            // The release is queued after the last held frame, so it takes a later command that
            // steps for the game to see it. It is queued even when a stop cut the frames short.
            world_.input().QueueKeyDown(a[1]);
            Frames(FramesOf(c.number));
            world_.input().QueueKeyRelease(a[1]);
            return true;
        case Cmd::Axis:
            world_.input().SetAxis(a[1], float(c.number));
            return true;
        case Cmd::Drag:
            // "screen" is a keyword here: it is not looked up, o stays null and Drag starts from
            // the middle of the screen.
            if (a[1] != "screen" && !need(a[1], o)) return false;
            Drag(o, Vec2(float(c.numbers[0]), float(c.numbers[1])), c.number);
            return true;
        case Cmd::Place: {
            SceneObject* target = nullptr;
            if (!need(a[1], o) || !need(a[3], target)) return false;
            Vec3 p = target->position();
            // An object with a rigid body is moved through the body, not around it. Just the
            // position is taken from the target, not its rotation.
            if (auto* rb = o->GetComponent<Rigidbody>())
                rb->MovePosition(p);
            else
                o->SetPosition(p);
            return true;
        }
        case Cmd::Call: {
            if (!need(a[1], o)) return false;
            // Splits at the first dot; without one, npos + 1 wraps to 0 and both halves are the
            // whole word.
            auto dot = a[2].find('.');
            std::string type = a[2].substr(0, dot), op = a[2].substr(dot + 1);
            const TypeInfo* t = TypeRegistry::Get().Find(type);
            if (!t) return Fail(c, fmt::format("unknown component type \"{}\"", type));
            Component* comp = o->GetComponent(*t);
            if (!comp) return Fail(c, fmt::format("\"{}\" has no {}", a[1], type));
            const OpInfo* info = comp->type().FindOp(op);
            if (!info) return Fail(c, fmt::format("{} has no operation {}", type, op));
            // A message may drop a value its receiver does not take; a script means it.
            if (a.size() == 4 && !info->call1 && !info->returnsRoutine1)
                return Fail(c, fmt::format("{} takes no value", a[2]));
            Value v = a.size() == 4 ? ParseLiteral(a[3], c.quoted[3]) : Value();
            if (!comp->Call(Name(op), v))
                return Fail(c, fmt::format("call {} failed (see the log)", a[2]));
            return true;
        }
        case Cmd::Ads:
            if (!hooks_.setAdsMode || !hooks_.setAdsMode(a[1]))
                return Fail(c, "no advertising SDK to set up");
            return true;
        case Cmd::Shot: {
            if (!hooks_.shot) return true;  // headless: there is no picture
            std::string error;
            if (!hooks_.shot(a[1], error)) return Fail(c, "shot: " + error);
            return true;
        }
        case Cmd::ExpectScene:
            if (world_.activeSceneName() != a[2])
                return Fail(
                    c, fmt::format("expected scene {}, got {}", a[2], world_.activeSceneName()));
            return true;
        case Cmd::ExpectActive: {
            if (!need(a[2], o)) return false;
            if (o->ActiveInHierarchy() != c.flag)
                return Fail(c, fmt::format("expected {} {}, got {}", a[2], c.flag ? "on" : "off",
                                           o->ActiveInHierarchy() ? "on" : "off"));
            return true;
        }
        case Cmd::ExpectText: {
            if (!need(a[2], o)) return false;
            auto* t = o->GetComponent<Text>();
            if (!t) return Fail(c, fmt::format("\"{}\" has no text", a[2]));
            if (t->text() != a[3])
                return Fail(c, fmt::format("expected text \"{}\", got \"{}\"", a[3], t->text()));
            return true;
        }
        case Cmd::ExpectStore: {
            auto& s = world_.store();
            auto type = s.TypeOf(a[2]);
            // Unquoted, absent is a keyword; quoted, it is text to compare with the stored value.
            if (a[3] == "absent" && !c.quoted[3]) {
                if (type) return Fail(c, fmt::format("expected {} absent, got it present", a[2]));
                return true;
            }
            if (!type) return Fail(c, fmt::format("expected {} = {}, got no such key", a[2], a[3]));
            Value have = *type == StoreType::Int     ? Value(s.GetInt(a[2]))
                         : *type == StoreType::Float ? Value(s.GetFloat(a[2]))
                                                     : Value(s.GetString(a[2]));
            if (!Matches(have, a[3], c.quoted[3]))
                return Fail(c, fmt::format("expected {} = {}, got {}", a[2], a[3], have.ToText()));
            return true;
        }
        case Cmd::ExpectTimescale: {
            // Relative only: the city pause (1e-9) and the race freeze (0) are different
            // states, closer together than any absolute tolerance.
            double have = world_.timeScale();
            // Wanting 0 while 1e-9 is in force gives a difference of 1e-9 against a limit of
            // 1e-15, and fails. The comparison must stay strict: for 0 against 0 both sides are 0,
            // and >= would refuse it.
            if (std::abs(have - c.number) > 1e-6 * std::max(std::abs(have), std::abs(c.number)))
                return Fail(c,
                            fmt::format("expected timescale {}, got {}", a[2], world_.timeScale()));
            return true;
        }
        case Cmd::ExpectInvariants:
            if (auto broken = invariants_->Check())
                return Fail(c, fmt::format("expected the invariants to hold, got {}", *broken));
            return true;
        case Cmd::ExpectLog: {
            auto& lines = Log::Lines();
            uint64_t first = Log::Total() - lines.size();  // global index of lines[0]
            // Skips what was logged before Run. With 1200 lines in total and 1000 kept, first is
            // 200: a logStart_ of 250 begins at index 50, and one of 150 at index 0, as the lines
            // before 200 are no longer held.
            for (size_t i = logStart_ > first ? size_t(logStart_ - first) : 0; i < lines.size();
                 ++i)
                if (lines[i].text == a[2]) return true;
            return Fail(c, fmt::format("expected log \"{}\", got no such line", a[2]));
        }
        case Cmd::ExpectField: {
            if (!need(a[2], o)) return false;
            auto dot = a[3].find('.');
            std::string type = a[3].substr(0, dot), field = a[3].substr(dot + 1);
            const TypeInfo* t = TypeRegistry::Get().Find(type);
            if (!t) return Fail(c, fmt::format("unknown component type \"{}\"", type));
            Component* comp = o->GetComponent(*t);
            if (!comp) return Fail(c, fmt::format("\"{}\" has no {}", a[2], type));
            const FieldInfo* f = comp->type().FindField(field);
            if (!f) return Fail(c, fmt::format("{} has no field {}", type, field));
            Value have = f->get(*comp);
            if (!Matches(have, a[4], c.quoted[4]))
                return Fail(c, fmt::format("expected {} = {}, got {}", a[3], a[4], have.ToText()));
            return true;
        }
        case Cmd::ExpectNear: {
            SceneObject* target = nullptr;
            if (!need(a[2], o) || !need(a[3], target)) return false;
            float d = glm::distance(o->position(), target->position());
            // Written as a negated <= so that a NaN distance fails too; the position and speed
            // tests below do the same.
            if (!(d <= c.numbers[0]))
                return Fail(
                    c, fmt::format("expected {} within {} of {}, got {:.3f}", a[2], a[4], a[3], d));
            return true;
        }
        case Cmd::ExpectPosition: {
            if (!need(a[2], o)) return false;
            Vec3 want(float(c.numbers[0]), float(c.numbers[1]), float(c.numbers[2]));
            Vec3 have = o->position();
            if (!(glm::distance(have, want) <= c.numbers[3]))
                return Fail(c, fmt::format("expected {} at {} within {}, got {}", a[2],
                                           Vec3Text(want), a[6], Vec3Text(have)));
            return true;
        }
        case Cmd::ExpectSpeed: {
            if (!need(a[2], o)) return false;
            float speed;
            auto* rb = o->GetComponent<Rigidbody>();
            auto* mover = o->GetComponent<PathMover>();
            // A kinematic body is not moved by its velocity, so its speed comes from the path
            // mover. A body that is not kinematic wins over a mover, and a kinematic one without a
            // mover ends in the failure.
            if (rb && !rb->isKinematic)
                speed = glm::length(rb->velocity);
            else if (mover)
                speed = mover->IsPaused() ? 0.0f : mover->GetSpeed();
            else
                return Fail(c, fmt::format("\"{}\" has no rigid body or path mover", a[2]));
            if (!(speed >= c.numbers[0] && speed <= c.numbers[1]))
                return Fail(c, fmt::format("expected {} at {} to {} m/s, got {:.3f}", a[2], a[3],
                                           a[4], speed));
            return true;
        }
        case Cmd::ExpectPlaying: {
            if (!need(a[2], o)) return false;
            std::string playing;
            // An object may carry several sources, so one playing another clip does not end the
            // search; the last such name is kept for the message.
            for (auto& comp : o->components()) {
                auto* src = dynamic_cast<AudioSource*>(comp.get());
                if (!src || !src->isPlaying() || !src->clip) continue;
                if (src->clip->name() == a[3]) return true;
                playing = src->clip->name();
            }
            return Fail(c, fmt::format("expected {} playing {}, got {}", a[2], a[3],
                                       playing.empty() ? "nothing playing" : playing));
        }
        case Cmd::ExpectSound:
            if (world_.audio().paused() != c.flag)
                return Fail(c, fmt::format("expected sound {}, got {}", a[2],
                                           world_.audio().paused() ? "paused" : "running"));
            return true;
    }
    return Fail(c, "unknown command");
}

// The log mark and the Invariants must be in place before the first command, as ExpectLog and
// ExpectInvariants use them. Returns 0 when every command passed, 1 on a failure, or
// kRunInterrupted. stopped_ is not cleared here, so after a stop in Frames another Run ends before
// its first command.
int Runner::Run() {
    logStart_ = Log::Total();
    invariants_ = std::make_unique<Invariants>(world_);
    for (auto& c : script_.commands) {
        if (stopped_ || (hooks_.stopRequested && hooks_.stopRequested())) return kRunInterrupted;
        if (hooks_.onCommand) hooks_.onCommand(c);
        if (!Exec(c)) return stopped_ ? kRunInterrupted : 1;
    }
    // Catches a stop during the last command, after which the loop makes no further test.
    return stopped_ ? kRunInterrupted : 0;
}

}  // namespace kerb::app
