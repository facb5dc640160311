/*
 * Turns a script file into a list of commands in two steps. ReadScriptFile brings a regular file
 * of limited size into memory, and ParseScript cuts that text into lines, splits each into words
 * and checks them against the form its first word calls for. Numbers and on/off states are
 * converted here, while paths and names stay as words for whoever runs the script. Both functions
 * return an empty optional on success, and parsing ends at the first bad line, whose number goes
 * into the error.
 */
#include "app/script.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/script_words.h"

namespace kerb::app {

namespace {

// Accepts a word only if all of it is one finite number: "1e3" gives 1000, while "12x" fails
// because parsing stops before the end, and "inf" parses but is not finite. A leading plus is
// refused too, as from_chars takes none. On false, out may already have been written, so callers
// must not use it.
bool Number(const std::string& s, double& out) {
    if (s.empty() || s.size() > 40) return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && std::isfinite(out);
}

// Counted in bytes without the newline; a carriage return before it does count.
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxCommands = 100000;

}  // namespace

// Returns the reason on failure and always leaves out empty then, so a caller never sees part of a
// script. The descriptor has one owner here, and every branch after a successful open runs down to
// the single close.
std::optional<std::string> ReadScriptFile(const std::string& path, std::string& out) {
    out.clear();
    // Opened first, then looked at: what is read is what was checked.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fmt::format("cannot read the script ({})", std::strerror(errno));
    // Because the open is non-blocking, a named pipe with no writer gets as far as these checks
    // and is refused as not regular, where a plain open would wait.
    struct stat st;
    std::optional<std::string> error;
    if (fstat(fd, &st) != 0) {
        // The message is built before close, which could overwrite errno.
        error = fmt::format("cannot read the script ({})", std::strerror(errno));
    } else if (S_ISDIR(st.st_mode)) {
        error = "the script is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        error = "the script is not a regular file";
    } else if (size_t(st.st_size) > kMaxScriptBytes) {
        // Checked before the buffer is sized, so a huge file costs no memory. The shift by 20
        // turns bytes into MiB.
        error = fmt::format("the script is larger than {} MiB", kMaxScriptBytes >> 20);
    } else {
        out.resize(size_t(st.st_size));
        size_t got = 0;
        // One read may return fewer bytes than asked, so it repeats from where the last one ended.
        // A signal that interrupts a read is no failure and the read is tried again; a result of 0
        // means the file ended early.
        while (got < out.size()) {
            ssize_t n = read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        out.resize(got);  // a file that shrank while read is read as it now is
        // One byte past the expected size shows that the file grew after its size was taken; the
        // text is then refused rather than cut short.
        char extra;
        if (read(fd, &extra, 1) > 0) error = "the script changed while it was read";
    }
    close(fd);
    if (error) out.clear();
    return error;
}

// Replaces whatever out held. After an error, out still has the commands of the lines before it,
// so use it only when nothing is returned.
std::optional<ParseError> ParseScript(std::string_view text, const std::string& file, Script& out) {
    out.file = file;
    out.commands.clear();
    // Editors on some systems start a UTF-8 file with a byte-order mark; it is no command.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int lineNo = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // Steps over the newline. For "a\nb" the first line ends at 1 and the next starts at 2.
        pos = end + 1;
        ++lineNo;
        if (line.size() > kMaxLine)
            return ParseError{lineNo, fmt::format("line longer than {} characters", kMaxLine)};
        for (char c : line)
            if (c == '\0') return ParseError{lineNo, "a NUL byte in the line"};
        // A carriage return counts as blank here, so empty lines in a file with CRLF endings are
        // skipped like others.
        size_t first = line.find_first_not_of(" \t\r");
        // Skipped lines have already been counted, which keeps the numbers in errors equal to
        // those an editor shows.
        if (first == std::string_view::npos || line[first] == '#') {
            if (end == text.size()) break;
            continue;
        }
        Command c;
        c.line = lineNo;
        c.text = std::string(line.substr(first));
        std::vector<std::string> w;
        std::string err;
        if (!SplitScriptWords(line, w, c.quoted, err)) return ParseError{lineNo, err};
        // The count n includes the command word itself, so "click PATH" wants 2. It has to pass
        // before any branch indexes into w, as the later checks read w[1] and up without looking
        // at the size.
        auto want = [&](size_t n, const char* usage) -> std::optional<ParseError> {
            if (w.size() != n) return ParseError{lineNo, fmt::format("usage: {}", usage)};
            return std::nullopt;
        };
        // Words first .. first + count - 1 are numbers, kept in c.numbers.
        auto numbers = [&](size_t first, size_t count,
                           const char* what) -> std::optional<ParseError> {
            // Does not check that the words exist: want must have passed first. Values are
            // appended in word order, so c.numbers[0] is the word at first.
            for (size_t k = first; k < first + count; ++k) {
                double v;
                if (!Number(w[k], v))
                    return ParseError{lineNo,
                                      fmt::format("{}: \"{}\" is not a number", what, w[k])};
                c.numbers.push_back(v);
            }
            return std::nullopt;
        };
        const std::string& verb = w[0];
        std::optional<ParseError> e;
        // In the branches below, the assignment inside each if stores the helper's result and
        // tests it at once: an error present means return it.
        if (verb == "run") {
            c.cmd = Cmd::Run;
            if ((e = want(2, "run SECONDS"))) return e;
            if (!Number(w[1], c.number) || c.number < 0 || c.number > 86400)
                return ParseError{
                    lineNo,
                    fmt::format("run: \"{}\" is not a number of seconds from 0 to 86400", w[1])};
        } else if (verb == "frames") {
            c.cmd = Cmd::Frames;
            if ((e = want(2, "frames N"))) return e;
            // Compared with its own floor to refuse fractions: 2.5 fails, while "1e3" passes as
            // 1000.
            if (!Number(w[1], c.number) || c.number < 0 || c.number > 10000000 ||
                c.number != std::floor(c.number))
                return ParseError{
                    lineNo, fmt::format("frames: \"{}\" is not a whole number of frames", w[1])};
        } else if (verb == "click") {
            c.cmd = Cmd::Click;
            if ((e = want(2, "click PATH"))) return e;
        } else if (verb == "toggle") {
            c.cmd = Cmd::Toggle;
            if ((e = want(3, "toggle PATH on|off"))) return e;
            if (w[2] != "on" && w[2] != "off")
                return ParseError{lineNo, "toggle: the state is on or off"};
            c.flag = w[2] == "on";
        } else if (verb == "key") {
            c.cmd = Cmd::Key;
            if ((e = want(2, "key NAME"))) return e;
        } else if (verb == "place") {
            c.cmd = Cmd::Place;
            // Checked by hand because the third word is fixed; the target is then w[3].
            if (w.size() != 4 || w[2] != "at")
                return ParseError{lineNo, "usage: place PATH at TARGET"};
        } else if (verb == "call") {
            c.cmd = Cmd::Call;
            if (w.size() != 3 && w.size() != 4)
                return ParseError{lineNo, "usage: call PATH TYPE.OPERATION [VALUE]"};
            // Needs a dot with text on both sides: "Door.Open" passes, ".Open" and "Door." do not.
            // The search comes first, so front and back are never called on an empty word.
            if (w[2].find('.') == std::string::npos || w[2].front() == '.' || w[2].back() == '.')
                return ParseError{lineNo, fmt::format("call: \"{}\" is not TYPE.OPERATION", w[2])};
        } else if (verb == "ads") {
            c.cmd = Cmd::Ads;
            if ((e = want(2, "ads ready|none|alternate"))) return e;
            if (w[1] != "ready" && w[1] != "none" && w[1] != "alternate")
                return ParseError{lineNo, "ads: the mode is ready, none or alternate"};
        } else if (verb == "shot") {
            c.cmd = Cmd::Shot;
            if ((e = want(2, "shot FILE.png"))) return e;
            // At least five characters means a name before the ending, and it also keeps size() -
            // 4 from wrapping below zero. The match is case-sensitive, so "a.PNG" is refused.
            if (w[1].size() < 5 || w[1].substr(w[1].size() - 4) != ".png")
                return ParseError{lineNo, fmt::format("shot: \"{}\" is not a .png file", w[1])};
        } else if (verb == "hold") {
            c.cmd = Cmd::Hold;
            if ((e = want(3, "hold KEY SECONDS"))) return e;
            if (!Number(w[2], c.number) || c.number < 0 || c.number > 86400)
                return ParseError{
                    lineNo,
                    fmt::format("hold: \"{}\" is not a number of seconds from 0 to 86400", w[2])};
        } else if (verb == "axis") {
            c.cmd = Cmd::Axis;
            if ((e = want(3, "axis NAME VALUE"))) return e;
            if (!Number(w[2], c.number) || c.number < -1 || c.number > 1)
                return ParseError{lineNo,
                                  fmt::format("axis: \"{}\" is not a number from -1 to 1", w[2])};
        } else if (verb == "drag") {
            c.cmd = Cmd::Drag;
            if ((e = want(5, "drag PATH DX DY SECONDS"))) return e;
            // "drag PATH 10 -5 0.5" puts 10 and -5 into c.numbers and the time, 0.5, into
            // c.number.
            if ((e = numbers(2, 2, "drag"))) return e;
            // Unlike run and hold, a time of zero is refused here.
            if (!Number(w[4], c.number) || c.number <= 0 || c.number > 86400)
                return ParseError{
                    lineNo,
                    fmt::format("drag: \"{}\" is not a number of seconds above 0 up to 86400",
                                w[4])};
        } else if (verb == "expect") {
            // The kind of expectation is the second word, so it must exist before it is read. The
            // counts passed to want below include both words.
            if (w.size() < 2)
                return ParseError{lineNo,
                                  "usage: expect scene|active|text|store|timescale|log|field|near|"
                                  "position|speed|playing|sound ..."};
            const std::string& what = w[1];
            if (what == "scene") {
                c.cmd = Cmd::ExpectScene;
                if ((e = want(3, "expect scene NAME"))) return e;
            } else if (what == "active") {
                c.cmd = Cmd::ExpectActive;
                if ((e = want(4, "expect active PATH on|off"))) return e;
                if (w[3] != "on" && w[3] != "off")
                    return ParseError{lineNo, "expect active: the state is on or off"};
                c.flag = w[3] == "on";
            } else if (what == "text") {
                c.cmd = Cmd::ExpectText;
                if ((e = want(4, "expect text PATH \"TEXT\""))) return e;
            } else if (what == "store") {
                c.cmd = Cmd::ExpectStore;
                // The value is kept as text; neither it nor the word absent is interpreted here.
                if ((e = want(4, "expect store KEY VALUE|absent"))) return e;
            } else if (what == "timescale") {
                c.cmd = Cmd::ExpectTimescale;
                if ((e = want(3, "expect timescale VALUE"))) return e;
                // Any finite number passes, negative ones included.
                if (!Number(w[2], c.number))
                    return ParseError{
                        lineNo, fmt::format("expect timescale: \"{}\" is not a number", w[2])};
            } else if (what == "invariants") {
                c.cmd = Cmd::ExpectInvariants;
                if ((e = want(2, "expect invariants"))) return e;
            } else if (what == "log") {
                c.cmd = Cmd::ExpectLog;
                if ((e = want(3, "expect log \"LINE\""))) return e;
            } else if (what == "field") {
                c.cmd = Cmd::ExpectField;
                if ((e = want(5, "expect field PATH TYPE.FIELD VALUE"))) return e;
                if (w[3].find('.') == std::string::npos)
                    return ParseError{lineNo,
                                      fmt::format("expect field: \"{}\" is not TYPE.FIELD", w[3])};
            } else if (what == "near") {
                c.cmd = Cmd::ExpectNear;
                if ((e = want(5, "expect near PATH TARGET DISTANCE"))) return e;
                if ((e = numbers(4, 1, "expect near"))) return e;
                if (c.numbers[0] < 0)
                    return ParseError{lineNo, "expect near: the distance is 0 or more"};
            } else if (what == "position") {
                c.cmd = Cmd::ExpectPosition;
                if ((e = want(7, "expect position PATH X Y Z TOLERANCE"))) return e;
                // X, Y and Z become c.numbers[0] to [2] and the tolerance c.numbers[3], the one
                // checked below.
                if ((e = numbers(3, 4, "expect position"))) return e;
                if (c.numbers[3] < 0)
                    return ParseError{lineNo, "expect position: the tolerance is 0 or more"};
            } else if (what == "speed") {
                c.cmd = Cmd::ExpectSpeed;
                if ((e = want(5, "expect speed PATH MIN MAX"))) return e;
                if ((e = numbers(3, 2, "expect speed"))) return e;
                // Equal bounds are allowed.
                if (c.numbers[0] > c.numbers[1])
                    return ParseError{lineNo, "expect speed: MIN is above MAX"};
            } else if (what == "playing") {
                c.cmd = Cmd::ExpectPlaying;
                if ((e = want(4, "expect playing PATH CLIP"))) return e;
            } else if (what == "sound") {
                c.cmd = Cmd::ExpectSound;
                if ((e = want(3, "expect sound paused|running"))) return e;
                if (w[2] != "paused" && w[2] != "running")
                    return ParseError{lineNo, "expect sound: the state is paused or running"};
                // True stands for paused here, so "running" gives false.
                c.flag = w[2] == "paused";
            } else {
                return ParseError{lineNo, fmt::format("unknown expectation \"{}\" (scene, active, "
                                                      "text, store, timescale, log, field, near, "
                                                      "position, speed, playing, sound)",
                                                      what)};
            }
        } else {
            return ParseError{lineNo, fmt::format("unknown command \"{}\"", verb)};
        }
        // Moved only now, since verb and what refer to strings inside w. The command word stays in
        // front, so args has the same indexes as w above: args[1] is the first word after the
        // command.
        c.args = std::move(w);
        out.commands.push_back(std::move(c));
        // Tested after adding, so exactly kMaxCommands commands are allowed and the next one
        // fails, with its own line in the error.
        if (out.commands.size() > kMaxCommands) return ParseError{lineNo, "too many commands"};
        // Only a last line without a newline ends at text.size(). A text that ends in a newline
        // gets one more pass over an empty line.
        if (end == text.size()) break;
    }
    // A script of only blank lines and comments is an error, reported at its last line.
    if (out.commands.empty()) return ParseError{lineNo, "the script has no commands"};
    return std::nullopt;
}

}  // namespace kerb::app
