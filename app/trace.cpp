/*
 * Gathers world events, settings writes and log lines at one entry point, OnEvent, and writes them
 * as aligned text. Wanted events wait in a list; the first one to arrive under a new frame number
 * sends the old list out through Flush and Print. After a quiet stretch the last events stay held
 * until Flush or the destructor.
 */
#include "app/trace.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/store/settings_store.h"

namespace kerb::app {

namespace {
void OnStoreWrite(void* ctx, std::string_view key, const StoreEntry* entry) {
    auto* t = static_cast<Trace*>(ctx);
    if (!entry) {
        t->OnEvent("store", fmt::format("{} deleted", key));
        return;
    }
    if (entry->type == StoreType::String)
        t->OnEvent("store", fmt::format("{} = \"{}\"", key, entry->text));
    else
        t->OnEvent("store", fmt::format("{} = {}", key, entry->text));
}
}  // namespace

Trace::Trace(World& world, std::FILE* out, std::string_view categories) : world_(world), out_(out) {
    if (categories != "all" && !categories.empty()) {
        size_t pos = 0;
        // For "scene,text" pos goes 0, 6, 11 and passes the size of 10, which ends the loop.
        while (pos <= categories.size()) {
            size_t comma = std::min(categories.find(',', pos), categories.size());
            std::string word(categories.substr(pos, comma - pos));
            if (word == "all") {
                only_.clear();
                break;
            }
            only_.push_back(std::move(word));
            pos = comma + 1;
        }
    }
    world_.AddObserver(this);
    world_.store().SetWriteObserver(&OnStoreWrite, this);
    logSink_ = Log::AddSink([this](LogLevel level, std::string_view text) {
        OnEvent(level == LogLevel::Info      ? "log"
                : level == LogLevel::Warning ? "warning"
                                             : "error",
                text);
    });
}

Trace::~Trace() {
    // Held events go out first, then every registration that points at this object is undone, so
    // no later event can reach it once it is gone.
    Flush();
    Log::RemoveSink(logSink_);
    world_.store().SetWriteObserver(nullptr, nullptr);
    world_.RemoveObserver(this);
}

bool Trace::Wanted(std::string_view category) const {
    if (only_.empty()) return true;
    return std::find(only_.begin(), only_.end(), category) != only_.end();
}

void Trace::OnEvent(std::string_view category, std::string_view text) {
    if (!Wanted(category)) return;
    if (world_.frame() != frame_) {
        Flush();
        frame_ = world_.frame();
    }
    // Off, on, off for one object leaves a single "off", at the place and time of the last switch.
    if (category == "on" || category == "off") {
        // Only the last switch of an object in a frame is news.
        frameEvents_.erase(std::remove_if(frameEvents_.begin(), frameEvents_.end(),
                                          [&](const Held& e) {
                                              return e.text == text &&
                                                     (e.category == "on" || e.category == "off");
                                          }),
                           frameEvents_.end());
    }
    frameEvents_.push_back({world_.time(), std::string(category), std::string(text)});
}

void Trace::Flush() {
    for (const Held& e : frameEvents_)
        Print(e);
    frameEvents_.clear();
}

void Trace::Print(const Held& e) {
    std::string line = fmt::format("{:10.3f}  {:<9} {}\n", e.time, e.category, e.text);
    // FNV-1a order: xor the byte, then multiply. Time and newline count too, and the hash advances
    // even when there is no output file.
    for (unsigned char c : line) {
        hash_ ^= c;
        hash_ *= 1099511628211ull;
    }
    ++lines_;
    if (out_) std::fputs(line.c_str(), out_);
}

}  // namespace kerb::app
