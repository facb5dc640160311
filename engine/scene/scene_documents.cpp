#include "engine/scene/scene_documents.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <variant>
#include <vector>

namespace kerb::scene_documents {

namespace {

std::atomic<size_t> gParses{0};

int LineOf(std::string_view text, size_t byte) {
    int line = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

// Feeds the parser and remembers how far it read, so that a refusal from the parser's
// callback can name its line.
class CountingReader {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;
    CountingReader(const char* p, const char** read) : p_(p), read_(read) {}
    reference operator*() const { return *p_; }
    CountingReader& operator++() {
        *read_ = ++p_;
        return *this;
    }
    CountingReader operator++(int) {
        CountingReader old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingReader& o) const { return p_ == o.p_; }

  private:
    const char* p_;
    const char** read_;
};

struct TooDeep {};

// Whether brackets outside strings ever nest `limit` deep. Up to the parser's first fault it
// sees the same brackets, so a text this passes cannot trip the parser's depth limit.
bool NestsAtLeast(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth >= limit) return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

void SkipSpace(std::string_view t, size_t& i) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
        ++i;
}

void SkipString(std::string_view t, size_t& i) {
    for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
    ++i;
}

// Past one value of a text the parser accepted.
void SkipValue(std::string_view t, size_t& i) {
    SkipSpace(t, i);
    if (i >= t.size()) return;
    if (t[i] == '"') return SkipString(t, i);
    if (t[i] != '{' && t[i] != '[') {
        while (i < t.size() && !std::strchr(",]} \t\r\n", t[i]))
            ++i;
        return;
    }
    int depth = 0;
    while (i < t.size()) {
        char c = t[i];
        if (c == '"') {
            SkipString(t, i);
            continue;
        }
        ++i;
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return;
    }
}

// The keys and indices leading from `at` to `node`, innermost last.
bool PathTo(const Json& at, const Json* node,
            std::vector<std::variant<std::string, size_t>>& path) {
    if (&at == node) return true;
    if (at.is_object()) {
        for (auto it = at.begin(); it != at.end(); ++it) {
            path.emplace_back(it.key());
            if (PathTo(*it, node, path)) return true;
            path.pop_back();
        }
    } else if (at.is_array()) {
        for (size_t k = 0; k < at.size(); ++k) {
            path.emplace_back(k);
            if (PathTo(at[k], node, path)) return true;
            path.pop_back();
        }
    }
    return false;
}

// What a document was parsed from: a file is parsed again only when its bytes changed, which
// no time stamp tells reliably (a save within the file system's clock tick). A digest rather
// than the text: the text would be kept for the whole run only to be compared.
struct Digest {
    size_t size = 0;
    size_t hash = 0;
    bool operator==(const Digest&) const = default;
};
Digest DigestOf(std::string_view text) {
    return {text.size(), std::hash<std::string_view>{}(text)};
}
struct Cached {
    Digest digest;
    Document doc;
};

// Worlds may load on several threads (tests do); the documents themselves are never changed.
std::mutex gCacheMutex;
std::map<std::string, Cached, std::less<>>& Cache() {
    static auto* cache = new std::map<std::string, Cached, std::less<>>;  // lives to exit
    return *cache;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& out, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        error = fmt::format("cannot read the file: {}", std::strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        error = "cannot read the file: Is a directory";
        return false;
    }
    if (uint64_t(st.st_size) > SceneLoader::kMaxFileBytes) {
        close(fd);
        error = fmt::format("file too large ({} bytes, at most {})", st.st_size,
                            SceneLoader::kMaxFileBytes);
        return false;
    }
    out.clear();
    // A byte to spare, so that reading to the end of a file that kept its size does not grow
    // the string (to twice its size) only to find nothing more.
    out.resize(size_t(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == out.size()) out.resize(out.size() + 4096);  // grew while read
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = fmt::format("cannot read the file: {}", std::strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += size_t(n);
        if (got > SceneLoader::kMaxFileBytes) {
            close(fd);
            error = fmt::format("file too large (more than {} bytes)", SceneLoader::kMaxFileBytes);
            return false;
        }
    }
    close(fd);
    out.resize(got);
    return true;
}

bool Parse(std::string_view text, const std::string& file, Json& doc, SceneLoadResult& r) {
    ++gParses;
    const char* read = text.data();
    try {
        if (!NestsAtLeast(text, SceneLoader::kMaxDepth)) {
            // The usual file: no depth to watch, so the plain parser on the bytes, several
            // times faster than one with a callback over a counting reader.
            doc = Json::parse(text.data(), text.data() + text.size());
        } else {
            // The parser keeps its own stack, but copies and walks of the document recurse.
            doc = Json::parse(CountingReader(text.data(), &read),
                              CountingReader(text.data() + text.size(), &read),
                              [](int depth, Json::parse_event_t event, Json&) {
                                  if ((event == Json::parse_event_t::object_start ||
                                       event == Json::parse_event_t::array_start) &&
                                      depth >= SceneLoader::kMaxDepth)
                                      throw TooDeep{};
                                  return true;
                              });
        }
    } catch (const TooDeep&) {
        r.errors.push_back({file, "", "",
                            fmt::format("nested deeper than {} levels", SceneLoader::kMaxDepth),
                            LineOf(text, size_t(read - text.data()))});
        return false;
    } catch (const Json::parse_error& e) {
        std::string msg = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> keep the
        // reason
        auto colon = msg.find(": ");
        r.errors.push_back(
            {file, "", "",
             "malformed JSON: " + (colon == std::string::npos ? msg : msg.substr(colon + 2)),
             LineOf(text, e.byte > 0 ? e.byte - 1 : 0)});
        return false;
    } catch (const Json::exception& e) {
        // Not a syntax error but as fatal: a number too large for a double (1e999).
        std::string msg = e.what();
        auto close = msg.find("] ");
        r.errors.push_back(
            {file, "", "",
             "malformed JSON: " + (close == std::string::npos ? msg : msg.substr(close + 2))});
        return false;
    }
    if (!doc.is_object()) {
        r.errors.push_back({file, "", "", "the file must hold a JSON object", 1});
        return false;
    }
    return true;
}

Document Load(const std::string& path, SceneLoadResult& r, std::string* unreadable) {
    std::string text, err;
    if (!ReadFile(path, text, err)) {
        if (unreadable)
            *unreadable = err;
        else
            r.errors.push_back({path, "", "", err});
        return nullptr;
    }
    {
        std::lock_guard lock(gCacheMutex);
        auto it = Cache().find(path);
        if (it != Cache().end() && it->second.digest == DigestOf(text)) return it->second.doc;
    }
    auto doc = std::make_shared<Json>();
    if (!Parse(text, path, *doc, r)) return nullptr;
    std::lock_guard lock(gCacheMutex);
    Cache()[path] = Cached{DigestOf(text), doc};
    return doc;
}

std::optional<std::string> DeclaredName(std::string_view t) {
    size_t i = 0;
    SkipSpace(t, i);
    if (i >= t.size() || t[i] != '{') return std::nullopt;
    ++i;
    SkipSpace(t, i);
    constexpr std::string_view key = "\"scene\"";
    if (t.substr(i, key.size()) != key) return std::nullopt;
    i += key.size();
    SkipSpace(t, i);
    if (i >= t.size() || t[i] != ':') return std::nullopt;
    ++i;
    SkipSpace(t, i);
    if (i >= t.size() || t[i] != '"') return std::nullopt;
    size_t start = ++i;
    // Plain ASCII names only: escapes, control characters and UTF-8 are left to the parser.
    while (i < t.size() && t[i] != '"' && t[i] != '\\' && t[i] >= 0x20 && t[i] < 0x7f)
        ++i;
    if (i >= t.size() || t[i] != '"' || i == start) return std::nullopt;
    std::string name(t.substr(start, i - start));
    ++i;
    SkipSpace(t, i);
    if (i >= t.size() || (t[i] != ',' && t[i] != '}')) return std::nullopt;
    return name;
}

int LineOfValue(std::string_view t, const Json& root, const Json* node) {
    std::vector<std::variant<std::string, size_t>> path;
    if (!node || !PathTo(root, node, path)) return 0;
    size_t i = t.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    for (auto& step : path) {
        SkipSpace(t, i);
        if (auto* index = std::get_if<size_t>(&step)) {
            if (i >= t.size() || t[i] != '[') return 0;
            ++i;
            for (size_t k = 0; k < *index; ++k) {
                SkipValue(t, i);
                SkipSpace(t, i);
                if (i >= t.size() || t[i] != ',') return 0;
                ++i;
            }
            continue;
        }
        if (i >= t.size() || t[i] != '{') return 0;
        ++i;
        // The parser keeps the last of a doubled key.
        size_t found = std::string_view::npos;
        for (;;) {
            SkipSpace(t, i);
            if (i >= t.size() || t[i] != '"') break;
            size_t start = i;
            SkipString(t, i);
            std::string_view raw = t.substr(start + 1, i - start - 2);
            std::string key(raw);
            if (raw.find('\\') != std::string_view::npos) {
                // The file may have changed since it was parsed: a bad escape finds nothing.
                Json decoded = Json::parse(t.substr(start, i - start), nullptr, false);
                if (!decoded.is_string()) return 0;
                key = decoded.get<std::string>();
            }
            SkipSpace(t, i);
            if (i >= t.size() || t[i] != ':') return 0;
            ++i;
            SkipSpace(t, i);
            if (key == std::get<std::string>(step)) found = i;
            SkipValue(t, i);
            SkipSpace(t, i);
            if (i < t.size() && t[i] == ',') ++i;
        }
        if (found == std::string_view::npos) return 0;
        i = found;
    }
    SkipSpace(t, i);
    return LineOf(t, i);
}

size_t ParseCount() {
    return gParses.load();
}

}  // namespace kerb::scene_documents
