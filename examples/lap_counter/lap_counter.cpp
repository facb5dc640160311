/*
 * Adds up frame time and counts at most one lap per update.
 */
#include "lap_counter.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

void LapCounter::OnUpdate() {
    sinceLap_ += world().deltaTime();  // game time: a paused game counts nothing
    if (lapSeconds <= 0 || sinceLap_ < lapSeconds) return;
    // Subtracting keeps the overshoot: 1.01 s with a 1 s lap carries 0.01 s over.
    sinceLap_ -= lapSeconds;
    ++laps;
    if (kerb::Text* t = label.get()) t->SetText(prefix + std::to_string(laps));
    kerb::Log::Info("lap " + std::to_string(laps));
}

void LapCounter::ResetLaps() {
    laps = 0;
    sinceLap_ = 0;
    if (kerb::Text* t = label.get()) t->SetText(prefix + "0");
}
