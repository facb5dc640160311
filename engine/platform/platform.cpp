/*
 * Lets a link through only if it starts with http or https and holds no blanks or control
 * characters, then records it and, if the world has observers, traces it.
 */
#include "engine/platform/platform.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace kerb {

bool IsWebLink(std::string_view url) {
    auto starts = [&](std::string_view p) {
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f)
            return false;  // no blanks or controls
    return true;
}

bool Platform::OpenURL(std::string_view url) {
    if (!IsWebLink(url)) {
        Log::Warning(fmt::format("Link not opened, not a web address: \"{}\"", url));
        return false;
    }
    links_.emplace_back(url);
    if (world_.HasObservers()) world_.Trace("link", url);
    return true;
}

}  // namespace kerb
