#pragma once
// The persistent key-value store of the game: typed ints, floats and strings.
// Every write takes effect at once. A value stored as one type reads as the default
// when asked for as another.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerb {

enum class StoreType { Int, Float, String };

struct StoreEntry {
    std::string key;
    StoreType type = StoreType::Int;
    std::string text;  // value as written: decimal int, shortest round-trip float, or the string
};

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual int GetInt(std::string_view key, int def = 0) const = 0;
    virtual float GetFloat(std::string_view key, float def = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view def = {}) const = 0;
    virtual std::optional<StoreType> TypeOf(std::string_view key) const = 0;

    // Writes return false when the value could not be made durable; the in-memory view
    // still holds the new value so that play stays consistent, and the failure is logged.
    // Inside a write group a write is made durable with the group; it returns false only
    // when the store cannot save at all.
    virtual bool SetInt(std::string_view key, int value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;

    // All entries in key order, for traces, tests and tools.
    virtual std::vector<StoreEntry> Entries() const = 0;

    // A group of writes that belong together (a balance and its check value, a price paid
    // and the car it bought): every write still takes effect at once for reads, and the
    // whole group is made durable as one transaction when the outermost group ends, so a
    // killed process leaves all of it or none. Nested groups fold into the outer one.
    // Prefer StoreWriteGroup to calling these by hand.
    void BeginGroup() { ++groupDepth_; }
    // Ends a group. At the outermost it commits: false when that failed (logged once; the
    // writes stay pending and go with the next write), true otherwise.
    bool EndGroup() {
        if (groupDepth_ == 0) return true;
        if (--groupDepth_ > 0) return true;
        return CommitGroup();
    }
    bool InGroup() const { return groupDepth_ > 0; }

    // Called when a write happened, after it took effect (traces hook in here).
    using WriteObserver = void (*)(void* ctx, std::string_view key, const StoreEntry* entry);
    void SetWriteObserver(WriteObserver fn, void* ctx) {
        observer_ = fn;
        observerCtx_ = ctx;
    }

  protected:
    // Makes the writes of the group just ended durable.
    virtual bool CommitGroup() { return true; }
    void NotifyWrite(std::string_view key, const StoreEntry* entry) const {
        if (observer_) observer_(observerCtx_, key, entry);
    }

  private:
    WriteObserver observer_ = nullptr;
    void* observerCtx_ = nullptr;
    int groupDepth_ = 0;
};

// Scoped write group: commits when it goes out of scope, or earlier through Commit(),
// which tells whether the group was made durable.
class StoreWriteGroup {
  public:
    explicit StoreWriteGroup(SettingsStore& store) : store_(store) { store_.BeginGroup(); }
    ~StoreWriteGroup() {
        if (!ended_) store_.EndGroup();
    }
    StoreWriteGroup(const StoreWriteGroup&) = delete;
    StoreWriteGroup& operator=(const StoreWriteGroup&) = delete;
    bool Commit() {
        if (ended_) return true;
        ended_ = true;
        return store_.EndGroup();
    }

  private:
    SettingsStore& store_;
    bool ended_ = false;
};

}  // namespace kerb
