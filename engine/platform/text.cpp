#include "engine/platform/text.h"

#include <fmt/format.h>
// The one-call digest: EVP's would bring OpenSSL's whole provider machinery (4 MB and its
// start-up) into the program for one short string. Deprecated in 3.0, not removed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <cmath>
#include <cstdlib>

namespace kerb {

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    std::string out;
    out.reserve(32);
    for (unsigned char b : digest)
        out += fmt::format("{:02x}", b);
    return out;
}

std::string FormatNumber(float value, std::string_view format) {
    std::string shortest = fmt::format("{}", value);
    return FormatNumber(std::strtod(shortest.c_str(), nullptr), format);
}

std::string FormatNumber(double value, std::string_view format) {
    auto dot = format.find('.');
    size_t intDigits = 0, decimals = 0;
    for (size_t i = 0; i < format.size(); ++i)
        if (format[i] == '0') (dot == std::string_view::npos || i < dot ? intDigits : decimals)++;
    double scale = std::pow(10.0, double(decimals));
    // Half away from zero, on the decimal value (add a hair for binary fractions like 5.255).
    double scaled = value * scale;
    double rounded = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
    bool negative = rounded < 0;
    double mag = std::abs(rounded) / scale;
    std::string s =
        fmt::format("{:0{}.{}f}", mag, intDigits + (decimals ? decimals + 1 : 0), decimals);
    if (negative) s = "-" + s;
    return s;
}

}  // namespace kerb
