#pragma once
// Settings held in memory only: the store of tests and tools, and the read cache of the
// file-backed store.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/settings_store.h"

namespace kerb {

class MemoryStore : public SettingsStore {
  public:
    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int def = 0) const override;
    float GetFloat(std::string_view key, float def = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view def = {}) const override;
    std::optional<StoreType> TypeOf(std::string_view key) const override;

    // Always true: nothing here can fail to be durable.
    bool SetInt(std::string_view key, int value) override;
    bool SetFloat(std::string_view key, float value) override;
    bool SetString(std::string_view key, std::string_view value) override;
    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;

    std::vector<StoreEntry> Entries() const override;

    std::optional<StoreEntry> Entry(std::string_view key) const;
    size_t Size() const { return values_.size(); }

    // Puts a value given as stored text without notifying (loading a saved file).
    // False, and nothing changes, when the text is not a value of that type.
    bool Restore(std::string_view key, StoreType type, std::string_view text);

    // The stored text of a value; Parse* accept exactly what Format* produce (and any
    // other complete decimal literal of the type).
    static std::string FormatInt(int value);
    static std::string FormatFloat(float value);
    static std::optional<int> ParseInt(std::string_view text);
    static std::optional<float> ParseFloat(std::string_view text);

  private:
    struct Value {
        StoreType type = StoreType::Int;
        std::string text;
        int i = 0;  // parsed once so that reads do no parsing
        float f = 0.0f;
    };
    const Value* Find(std::string_view key) const;
    void Put(std::string_view key, Value value);

    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace kerb
