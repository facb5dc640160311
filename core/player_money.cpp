/*
 * Keeps the balance in memory and in the settings store, paired there with a check value of its
 * decimal text. OnCreate finds the possible displays; OnStart prepares the sound and then loads.
 * AddMoney clamps, saves, shows and plays the sound, and it relies on LoadMoney having run: before
 * that it would add to the field's starting value and overwrite the saved balance.
 */
#include "core/player_money.h"

#include <fmt/format.h>

#include <limits>
#include <string>

#include "core/utilities.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"
#include "hud/gui_controller.h"

namespace kerb {

namespace {
constexpr const char* kMoneyKey = "money";
constexpr Color kAwardColor{1, 0, 0, 0.5f};
}  // namespace

void PlayerMoney::OnCreate() {
    guiCtrl = gameObject().GetComponent<GuiController>();
    garageGuiCtrl = gameObject().GetComponent<MoneyDisplay>();
}

void PlayerMoney::OnStart() {
    if (withSound) {
        auto* source = gameObject().AddComponent<AudioSource>();
        source->playOnCreate = false;
        source->clip = world().audio().LoadClip(clickSound);
        // A missing clip only causes a warning; the source is still kept, and AddMoney tests its
        // clip before playing.
        if (!source->clip)
            Log::Warning(fmt::format("PlayerMoney on \"{}\": sound {} not found",
                                     gameObject().Path(), clickSound));
        coinSource_ = source;
    }
    LoadMoney();
}

void PlayerMoney::AddMoney(int _money, bool sound) {
    // Held at the int limits rather than wrapping round to the other sign.
    long long sum = static_cast<long long>(money) + _money;
    // With money at 2147483000 and an award of 1000 the sum is 2147484000, which is cut to
    // 2147483647.
    if (sum > std::numeric_limits<int>::max()) sum = std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) sum = std::numeric_limits<int>::min();
    money = static_cast<int>(sum);
    SaveMoney();
    std::string text = preface + std::to_string(money);
    if (auto* gui = guiCtrl.get()) gui->ShowMoney(text, kAwardColor);
    if (MoneyDisplay* garage = garageGuiCtrl.get()) garage->ShowMoney(text);
    if (withSound && sound) {
        AudioSource* source = coinSource_.get();
        if (source && source->clip) source->Play();
    }
}

void PlayerMoney::LoadMoney() {
    auto& store = world().store();
    // Without a saved balance nothing is checked or written, and the field's value is shown as it
    // stands.
    if (store.HasKey(kMoneyKey)) {
        money = store.GetInt(kMoneyKey);
        std::string expected = Utilities::Md5Sum(std::to_string(money));
        const std::string& field = Utilities::moneyVerifyField;
        // A missing check value counts as a mismatch; the reset is silent.
        if (!store.HasKey(field) || store.GetString(field) != expected) {
            money = 0;
            SaveMoney();
        }
    }
    std::string text = preface + std::to_string(money);
    // Unlike AddMoney, which updates both displays, loading writes to the garage one only when
    // there is no HUD.
    if (auto* gui = guiCtrl.get())
        gui->ShowMoney(text);
    else if (MoneyDisplay* garage = garageGuiCtrl.get())
        garage->ShowMoney(text);
}

void PlayerMoney::SaveMoney() {
    auto& store = world().store();
    // The balance without its check value would read as tampered with: both or neither.
    StoreWriteGroup group(store);
    store.SetInt(kMoneyKey, money);
    store.SetString(Utilities::moneyVerifyField, Utilities::Md5Sum(std::to_string(money)));
}

}  // namespace kerb
