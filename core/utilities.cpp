#include "core/utilities.h"

#include <string>

#include "engine/platform/text.h"

namespace kerb {

std::string Utilities::Md5Sum(std::string_view strToEncrypt) {
    std::string text(strToEncrypt);
    text += randomString;  // std::string holds the UTF-8 bytes as they are
    std::string hex = Md5Hex(text);
    if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
    return hex;
}

}  // namespace kerb
