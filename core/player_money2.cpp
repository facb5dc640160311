/*
 * Keeps a whole-number balance that is loaded and shown at start. AddMoney clamps the new sum,
 * then saves it, refreshes the text and plays the sound. Load has to come before the first
 * AddMoney, or the saved balance is replaced by one counted from the field's own value.
 */
#include "core/player_money2.h"

#include <limits>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "engine/ui/widgets.h"

namespace kerb {

void PlayerMoney2::OnStart() {
    Load();
    Show();
}

void PlayerMoney2::AddMoney(int money) {
    // Held at the int limits rather than wrapping round to the other sign.
    long long sum = static_cast<long long>(moneyAmount) + money;
    if (sum > std::numeric_limits<int>::max()) sum = std::numeric_limits<int>::max();
    // A negative amount subtracts and may take the balance below zero: 50 and -80 give -30.
    if (sum < std::numeric_limits<int>::min()) sum = std::numeric_limits<int>::min();
    moneyAmount = static_cast<int>(sum);
    Save();
    Show();
    FX();
}

void PlayerMoney2::Load() {
    moneyAmount = world().store().GetInt("Money", 0);
}

void PlayerMoney2::Save() {
    world().store().SetInt("Money", moneyAmount);
}

void PlayerMoney2::Show() {
    if (auto* t = moneyText.get()) t->SetText(std::to_string(moneyAmount));
}

void PlayerMoney2::FX() {
    if (!audioFX) return;
    if (auto* source = gameObject().GetComponent<AudioSource>()) {
        source->clip = audioFX;
        source->Play();
    }
}

}  // namespace kerb
