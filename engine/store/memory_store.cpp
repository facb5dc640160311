/*
 * Keeps typed settings in a sorted map, each with its parsed value and its stored text side by
 * side. Reads go through Find and writes through Put; the setters and deletions then call
 * NotifyWrite, while Restore fills the map silently. The Format and Parse helpers convert between
 * numbers and text, so a number's text comes from FormatInt or FormatFloat whichever way it was
 * stored.
 */
#include "engine/store/memory_store.h"

#include <fmt/format.h>

#include <charconv>

namespace kerb {

// The map's transparent comparator lets a string_view be looked up without building a string. The
// pointer is valid only until that entry is erased.
const MemoryStore::Value* MemoryStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool MemoryStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

// Types are not converted: a key stored as Float gives def here, just like a missing key.
int MemoryStore::GetInt(std::string_view key, int def) const {
    const Value* v = Find(key);
    return v && v->type == StoreType::Int ? v->i : def;
}

float MemoryStore::GetFloat(std::string_view key, float def) const {
    const Value* v = Find(key);
    return v && v->type == StoreType::Float ? v->f : def;
}

std::string MemoryStore::GetString(std::string_view key, std::string_view def) const {
    const Value* v = Find(key);
    return v && v->type == StoreType::String ? v->text : std::string(def);
}

std::optional<StoreType> MemoryStore::TypeOf(std::string_view key) const {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    return v->type;
}

void MemoryStore::Put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

bool MemoryStore::SetInt(std::string_view key, int value) {
    // Stored before notifying, so whoever reads the store during the notification sees the new
    // value.
    Put(key, Value{StoreType::Int, FormatInt(value), value, 0.0f});
    StoreEntry e{std::string(key), StoreType::Int, FormatInt(value)};
    NotifyWrite(key, &e);
    return true;
}

bool MemoryStore::SetFloat(std::string_view key, float value) {
    Put(key, Value{StoreType::Float, FormatFloat(value), 0, value});
    StoreEntry e{std::string(key), StoreType::Float, FormatFloat(value)};
    NotifyWrite(key, &e);
    return true;
}

bool MemoryStore::SetString(std::string_view key, std::string_view value) {
    Put(key, Value{StoreType::String, std::string(value), 0, 0.0f});
    StoreEntry e{std::string(key), StoreType::String, std::string(value)};
    NotifyWrite(key, &e);
    return true;
}

bool MemoryStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    // Deleting a missing key counts as success and sends no notification.
    if (it == values_.end()) return true;
    values_.erase(it);
    // A null entry marks a deletion, where the setters pass the new entry.
    NotifyWrite(key, nullptr);
    return true;
}

bool MemoryStore::DeleteAll() {
    // One notification per removed key, so that a trace can replay the deletion.
    auto old = std::move(values_);
    // A moved-from map has no guaranteed content, so it is emptied explicitly. The loop then walks
    // the old map, and changes made to values_ during a notification cannot disturb it.
    values_.clear();
    for (const auto& [key, value] : old)
        NotifyWrite(key, nullptr);
    return true;
}

// Entries come out in key order, because the map is sorted.
std::vector<StoreEntry> MemoryStore::Entries() const {
    std::vector<StoreEntry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_)
        out.push_back({key, value.type, value.text});
    return out;
}

std::optional<StoreEntry> MemoryStore::Entry(std::string_view key) const {
    const Value* v = Find(key);
    if (!v) return std::nullopt;
    return StoreEntry{std::string(key), v->type, v->text};
}

// Numbers are parsed and then formatted again, so the text "007" is stored as 7 with the text "7".
// A failed parse returns before Put, leaving an existing value alone.
bool MemoryStore::Restore(std::string_view key, StoreType type, std::string_view text) {
    switch (type) {
        case StoreType::Int: {
            auto i = ParseInt(text);
            if (!i) return false;
            Put(key, Value{type, FormatInt(*i), *i, 0.0f});
            return true;
        }
        case StoreType::Float: {
            auto f = ParseFloat(text);
            if (!f) return false;
            Put(key, Value{type, FormatFloat(*f), 0, *f});
            return true;
        }
        case StoreType::String:
            Put(key, Value{type, std::string(text), 0, 0.0f});
            return true;
    }
    return false;
}

std::string MemoryStore::FormatInt(int value) {
    return fmt::format("{}", value);
}

// fmt writes the shortest text that reads back as the same float, so 0.1f becomes "0.1" and
// survives a save and load.
std::string MemoryStore::FormatFloat(float value) {
    return fmt::format("{}", value);
}

std::optional<int> MemoryStore::ParseInt(std::string_view text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character it cannot use, so ptr != end rejects "12x". A number
    // too large for int, such as 3000000000, is reported through ec.
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return v;
}

std::optional<float> MemoryStore::ParseFloat(std::string_view text) {
    float v = 0.0f;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return v;
}

}  // namespace kerb
