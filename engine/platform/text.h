#pragma once
// Digests and number formats the game's texts and saves use.
#include <string>
#include <string_view>

namespace kerb {

// MD5 of the bytes (the text's UTF-8), as 32 lowercase hexadecimal characters.
std::string Md5Hex(std::string_view bytes);

// Custom numeric format of the kind "00.00": at least as many integer digits as the
// zeros before the point, exactly as many decimals as after it, rounded half away from
// zero. Formats without a point give integers.
std::string FormatNumber(double value, std::string_view format);
// A float is rounded as the decimal it prints as (27.945f shows as 27.95, not 27.94).
std::string FormatNumber(float value, std::string_view format);

}  // namespace kerb
