/*
 * Stores material pointers in one of two places that share memory: a small array inside the object
 * or a heap block. The capacity alone tells which is in use, so element access goes through
 * data(), which checks it. The list owns its heap block but not the materials. Scene values are
 * converted by way of a std::vector.
 */
#pragma once
// A renderer's materials. Nearly every renderer has one or two, so those are kept inside
// the renderer: a city of thousands of renderers makes no heap block for them. Longer
// lists move to the heap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/type_registry.h"
#include "engine/core/value_traits.h"

namespace kerb {

class MaterialList {
  public:
    MaterialList() = default;
    MaterialList(std::initializer_list<Material*> list) { Assign(list.begin(), list.size()); }
    // A copy gets storage of its own. With no move constructor declared, moving a list copies it
    // too.
    MaterialList(const MaterialList& other) { Assign(other.begin(), other.size()); }
    MaterialList& operator=(const MaterialList& other) {
        if (this != &other) Assign(other.begin(), other.size());
        return *this;
    }
    MaterialList& operator=(std::initializer_list<Material*> list) {
        Assign(list.begin(), list.size());
        return *this;
    }
    ~MaterialList() {
        if (OnHeap()) delete[] heap_;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Material* operator[](size_t i) const { return data()[i]; }
    Material*& operator[](size_t i) { return data()[i]; }
    Material* const* begin() const { return data(); }
    Material* const* end() const { return data() + size_; }
    Material** begin() { return data(); }
    Material** end() { return data() + size_; }

    void push_back(Material* m) {
        // The third push finds size 2 at capacity 2 and moves to a block of 4; iterators taken
        // before that no longer hold.
        if (size_ == capacity_) Grow(size_t(capacity_) * 2);
        data()[size_++] = m;
    }
    // Keeps the heap block, so refilling up to the same capacity allocates nothing.
    void clear() { size_ = 0; }

    friend bool operator==(const MaterialList& a, const MaterialList& b) {
        if (a.size_ != b.size_) return false;
        for (size_t i = 0; i < a.size_; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

  private:
    static constexpr uint32_t kInline = 2;
    bool OnHeap() const { return capacity_ > kInline; }
    Material* const* data() const { return OnHeap() ? heap_ : inline_; }
    Material** data() { return OnHeap() ? heap_ : inline_; }
    void Grow(size_t capacity) {
        // A heap capacity must exceed kInline, or OnHeap() would read false: growing to 3 gives 4.
        capacity = std::max<size_t>(capacity, kInline * 2);
        auto* bigger = new Material*[capacity];
        for (size_t i = 0; i < size_; ++i)
            bigger[i] = data()[i];
        // The old entries are copied by now; setting heap_ overwrites the bytes of inline_.
        if (OnHeap()) delete[] heap_;
        heap_ = bigger;
        // Set last, since data() and OnHeap() above still need the old capacity.
        capacity_ = uint32_t(capacity);
    }
    void Assign(Material* const* from, size_t n) {
        if (n > capacity_) {
            // The old entries are about to be replaced, so Grow has none to copy.
            size_ = 0;
            Grow(n);
        }
        for (size_t i = 0; i < n; ++i)
            data()[i] = from[i];
        size_ = uint32_t(n);
    }

    union {
        Material* inline_[kInline] = {};
        Material** heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};

// In scenes and traces a material list reads and writes as a list of materials.
template <>
struct ValueTraits<MaterialList> {
    static constexpr ValueKind kind = ValueKind::List;
    static Value To(const MaterialList& list) {
        std::vector<Material*> copy(list.begin(), list.end());
        return ValueTraits<std::vector<Material*>>::To(copy);
    }
    static bool From(const Value& v, MaterialList& out) {
        std::vector<Material*> list;
        // On failure the caller's list is left as it was.
        if (!ValueTraits<std::vector<Material*>>::From(v, list)) return false;
        out.clear();
        for (Material* m : list)
            out.push_back(m);
        return true;
    }
};
template <>
struct FieldDescriber<MaterialList> : FieldDescriber<std::vector<Material*>> {};

}  // namespace kerb
