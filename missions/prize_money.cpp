#include "missions/prize_money.h"

#include <fmt/format.h>

#include "core/game_controller.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/store/settings_store.h"

namespace kerb {

void PrizeMoney::OnCreate() {
    if (SceneObject* hub = world().FindWithTag("MAIN"))
        gameCtrl = hub->GetComponent<GameController>();
    else
        Log::Warning("GameObject MAIN not found. This is NO GOOD !");

    pack.assign(gameObject().children().begin(), gameObject().children().end());

    SettingsStore& store = world().store();
    if (store.HasKey(kKey)) {
        moneyPack = store.GetString(kKey, "");
    } else {
        moneyPack.assign(pack.size(), '1');
        store.SetString(kKey, moneyPack);
    }

    // Flags beyond the last pack (saved before packs were removed from the scene) belong
    // to no pack: they are left alone and kept, so that nothing saved is lost.
    if (moneyPack.size() > pack.size())
        Log::Warning(fmt::format(
            "PrizeMoney \"{}\": saved moneyPack has {} flags for {} packs; the extra ones are kept",
            gameObject().Path(), moneyPack.size(), pack.size()));
    for (size_t i = 0; i < moneyPack.size() && i < pack.size(); ++i)
        if (SceneObject* p = pack[i].get()) p->SetActive(moneyPack[i] == '1');

    // Packs the saved string does not cover keep their scene state; the longer string is
    // written at the next pickup.
    if (moneyPack.size() < pack.size()) moneyPack.append(pack.size() - moneyPack.size(), '1');
}

void PrizeMoney::CheckCubeTriggered(SceneObject* findedObject) {
    if (GameController* g = gameCtrl.get()) g->AddMoney(prizeAmount);
    for (size_t i = 0; i < pack.size() && i < moneyPack.size(); ++i)
        if (pack[i].get() == findedObject && findedObject && moneyPack[i] == '1')
            moneyPack[i] = '0';
    world().store().SetString(kKey, moneyPack);
    if (findedObject) findedObject->SetActive(false);
}

}  // namespace kerb
