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
    virtual bool SetInt(std::string_view key, int value) = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;

    // All entries in key order, for traces, tests and tools.
    virtual std::vector<StoreEntry> Entries() const = 0;

    // Called when a write happened, after it took effect (traces hook in here).
    using WriteObserver = void (*)(void* ctx, std::string_view key, const StoreEntry* entry);
    void SetWriteObserver(WriteObserver fn, void* ctx) {
        observer_ = fn;
        observerCtx_ = ctx;
    }

  protected:
    void NotifyWrite(std::string_view key, const StoreEntry* entry) const {
        if (observer_) observer_(observerCtx_, key, entry);
    }

  private:
    WriteObserver observer_ = nullptr;
    void* observerCtx_ = nullptr;
};

}  // namespace kerb
