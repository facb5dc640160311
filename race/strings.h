#pragma once
// Shared texts of the race scene.

namespace kerb {

struct Strings {
    static constexpr const char* playerLose = "YOU LOSE";
    static constexpr const char* playerWin = "YOU WIN";
    static constexpr const char* go = "GO";
    static constexpr const char* timeIsOut = "TIME IS OUT";
};

}  // namespace kerb
