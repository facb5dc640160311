#pragma once
// The loading scene: waits a little (room for an interstitial), then loads its target.
#include <string>

#include "engine/core/component.h"

namespace kerb {

class LevelLoader : public Component {
  public:
    bool readLevelFromPrefs = false;
    std::string levelName;
    float waitDelayForAds = 5;
    bool isEmergencyLoadGame = false;
    float emergencyLoadGameDelay = 0;

    void OnStart() override;
    void OnUpdate() override;

    // An ad holds the load (true) and releases it (false); a hold gives up after 30 s.
    void WaitAds(bool wait);

    // Reached by the delayed call "LoadLevel", so registered by name; not for callers.
    void LoadLevel();
    void LoadLevelWithDelay(float delay);

    KERB_DECLARE(LevelLoader, KERB_FIELDS(readLevelFromPrefs, levelName, waitDelayForAds),
                 KERB_STATE(isEmergencyLoadGame, emergencyLoadGameDelay),
                 KERB_OPS(WaitAds, LoadLevel, LoadLevelWithDelay))
};

}  // namespace kerb
