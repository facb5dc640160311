#pragma once
// Check values of saved numbers: MD5 of the decimal text with the salt appended.
#include <string>
#include <string_view>

namespace kerb {

class Utilities {
  public:
    static inline const std::string moneyVerifyField = "2sQtVhi5L4";
    static inline const std::string playerCarVerifyField = "Uhkqe1jhJi";
    // The salt. Every build that must read existing saves keeps this value; tests and the
    // game may set another before anything is loaded.
    static inline const std::string kDefaultSalt = "Qm4Tz8Lw2K";
    static inline std::string randomString = kDefaultSalt;

    static std::string Md5Sum(std::string_view strToEncrypt);
};

}  // namespace kerb
