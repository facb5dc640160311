#include "engine/core/type_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

#include "engine/core/component.h"

namespace kerb {

std::string DemangledName(const std::type_info& ti) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> p(
        abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && p ? p.get() : ti.name();
    // Registered names carry no namespace.
    auto pos = s.rfind("::");
    return pos == std::string::npos ? s : s.substr(pos + 2);
}

std::unique_ptr<Component> TypeInfo::Create() const {
    return create_ ? create_() : nullptr;
}
std::unique_ptr<Component> TypeInfo::Clone(const Component& c) const {
    return clone_ ? clone_(c) : nullptr;
}

namespace {

// One number per class of the program, whichever table asks first. Keyed as type_info
// compares: classes of unnamed namespaces in different files share a name, not a number.
uint32_t ClassNumber(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, uint32_t> numbers;
    std::lock_guard lock(mutex);
    return numbers.try_emplace(std::type_index(type), uint32_t(numbers.size())).first->second;
}

}  // namespace

void TypeInfo::ReadLine(const std::type_info& type) {
    std::vector<uint32_t> up;
    for (const std::type_info* t = &type;;) {
        up.push_back(ClassNumber(*t));
        if (auto* one = dynamic_cast<const abi::__si_class_type_info*>(t)) {
            t = one->__base_type;  // one public, non-virtual base
            continue;
        }
        if (dynamic_cast<const abi::__vmi_class_type_info*>(t) ||
            !dynamic_cast<const abi::__class_type_info*>(t))
            return;  // several bases, or an unusual one: no line
        break;       // the root
    }
    line_.assign(up.rbegin(), up.rend());
    depth_ = uint32_t(line_.size() - 1);
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (auto& f : t->fields_)
            if (f.name == name) return &f;
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const FieldInfo*> out;
    if (base_) out = base_->AllFields();
    for (auto& f : fields_) {
        // A field of the same name here hides the base's.
        auto it = std::find_if(out.begin(), out.end(), [&](auto* o) { return o->name == f.name; });
        if (it != out.end())
            *it = &f;
        else
            out.push_back(&f);
    }
    return out;
}

std::vector<const OpInfo*> TypeInfo::AllOps() const {
    std::vector<const OpInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base_)
        for (auto& op : t->ops_)
            if (FindOp(op->hash) == op.get()) out.push_back(op.get());
    return out;
}

OpInfo& TypeInfo::OpSlot(std::string_view name, int arguments) {
    uint64_t h = HashName(name);
    for (auto& op : ops_) {
        if (op->hash != h) continue;
        bool taken = arguments == 0 ? op->call0 || op->returnsRoutine0
                                    : op->call1 || op->returnsRoutine1;
        // The second would silently replace the first: a copied line, or a name given twice.
        if (taken)
            throw std::logic_error(name_ + " declares the operation \"" + std::string(name) +
                                   "\" twice with " + (arguments ? "one argument" : "no argument") +
                                   ": KERB_OP_AS names each overload once, KERB_OP_NAMED "
                                   "gives another name");
        return *op;
    }
    ops_.push_back(std::make_unique<OpInfo>());
    ops_.back()->name = std::string(name);
    ops_.back()->hash = h;
    Rehash();
    return *ops_.back();
}

FieldInfo& TypeInfo::AddField(std::string name) {
    // Listed twice (in KERB_FIELDS and KERB_STATE, say), the second would decide its role.
    for (auto& f : fields_)
        if (f.name == name)
            throw std::logic_error(name_ + " declares the field \"" + name +
                                   "\" twice: list each member once, in KERB_FIELDS, KERB_STATE "
                                   "or a KERB_PROPERTY");
    fields_.push_back(FieldInfo{});
    fields_.back().name = std::move(name);
    return fields_.back();
}

void TypeInfo::Rehash() {
    size_t cap = 8;
    while (cap < ops_.size() * 2)
        cap *= 2;
    table_.assign(cap, nullptr);
    mask_ = cap - 1;
    for (auto& op : ops_) {
        uint64_t i = op->hash & mask_;
        while (table_[i])
            i = (i + 1) & mask_;
        table_[i] = op.get();
    }
}

TypeRegistry& TypeRegistry::Get() {
    static TypeRegistry r;
    return r;
}

namespace {
bool ChainHolds(const TypeInfo& t, const TypeInfo& base) {
    for (const TypeInfo* b = t.base(); b; b = b->base())
        if (b == &base) return true;
    return false;
}
}  // namespace

// A class derived from a registered one that does not name it in KERB_BASE compiles and
// loads, yet scenes and messages never reach the base's fields and operations.
void TypeRegistry::CheckBases(const TypeInfo& derived, const TypeInfo& base) {
    if (!derived.HasLine() || !base.HasLine() || base.depth() == 0 || &derived == &base) return;
    if (!derived.DescendsFrom(base) || ChainHolds(derived, base)) return;
    throw std::logic_error(derived.name() + " derives from the component type " + base.name() +
                           " but its KERB_DECLARE has no KERB_BASE(" + base.name() + "): " +
                           base.name() + "'s fields and operations would not be " +
                           derived.name() + "'s");
}

void TypeRegistry::Index(TypeInfo* t) {
    if (std::find(types_.begin(), types_.end(), t) != types_.end()) return;
    for (const TypeInfo* other : types_) {
        CheckBases(*t, *other);
        CheckBases(*other, *t);
    }
    // Scenes name types without their namespace: a second class under a name already held
    // would never be reached, and its scene entries would read as the first one's.
    if (Find(t->name()))
        throw std::logic_error("two component types are named \"" + t->name() +
                               "\": scenes reach only the first registered; give the other "
                               "a name of its own (kerb types lists the names taken)");
    types_.push_back(t);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (auto* t : types_)
        if (t->name() == name) return t;
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> out(types_.begin(), types_.end());
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name() < b->name(); });
    return out;
}

}  // namespace kerb
