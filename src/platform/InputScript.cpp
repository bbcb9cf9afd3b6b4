/*
 * Turns the text of an input script into a list of timed commands, one for each line that holds
 * more than blanks or a comment. LoadInputScript reads a file up to a size cap and hands its text
 * to ParseInputScript, which cuts it into lines, strips comments and keeps times from going
 * backwards, while ParseLine reads the words of one line. The first problem throws
 * InputScriptError, so no partial list comes back. Parsing works on views into the caller's text;
 * what a command keeps is copied into it.
 */
#include "platform/InputScript.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/Quote.h"

namespace {

constexpr double kDefaultDragSeconds = 0.15;

// Besides single letters and digits.
constexpr std::string_view kNamedKeys[] = {
    "up",  "down", "left", "right", "enter",   "escape", "space", "f11",         "f12",          "kp1",
    "kp3", "kp7",  "kp9",  "tab",   "backtab", "backspace", "minus", "equals", "leftbracket", "rightbracket"};
constexpr std::string_view kPadButtons[] = {"a", "b", "x", "y", "start", "back", "up", "down", "left", "right"};

// Newline is not listed because lines are split on it before words are read. Carriage return is,
// so files with Windows line ends parse the same.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Splits off the first word; `rest` keeps what follows it, untrimmed at the end.
std::string_view NextWord(std::string_view& rest) {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
    // Stops at a blank or at the end, so an empty word means nothing was left; Words ends its loop
    // on that.
    std::size_t n = 0;
    while (n < rest.size() && !IsSpace(rest[n])) ++n;
    std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
}

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    for (std::string_view w = NextWord(s); !w.empty(); w = NextWord(s)) words.push_back(w);
    return words;
}

std::optional<double> ParseDouble(std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);  // from_chars refuses a leading plus
    double v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v);
    // The whole word must be used up, so "12px" is refused. isfinite is needed because from_chars
    // accepts "inf" and "nan".
    if (ec != std::errc{} || ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Times are plain decimals ("5", "5.5", ".5"): no sign, exponent, inf or hex.
std::optional<double> ParseTime(std::string_view s) {
    bool digits = false, dot = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty word and a lone ".", which get through the loop without a digit. "1.2.3"
    // already failed there at its second dot.
    if (!digits) return std::nullopt;
    return ParseDouble(s);
}

// Gives the lowercase form stored in the command: "W" becomes "w" and "KP9" becomes "kp9". A lone
// punctuation character is refused, so "-" has to be written as "minus".
std::optional<std::string> KeyName(std::string_view word) {
    std::string lower(word);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.size() == 1 &&
        ((lower[0] >= 'a' && lower[0] <= 'z') || (lower[0] >= '0' && lower[0] <= '9')))
        return lower;
    for (std::string_view name : kNamedKeys)
        if (lower == name) return lower;
    return std::nullopt;
}

// Builds the "SOURCE:LINE: message" text and throws it. It keeps only a view of the source name,
// so that name must outlive it. The call never returns, which is why ParseLine can dereference an
// optional right after its check.
class LineError {
public:
    LineError(std::string_view source, int line) : source_(source), line_(line) {}
    [[noreturn]] void operator()(const std::string& message) const {
        std::ostringstream out;
        out << source_ << ':' << line_ << ": " << message;
        throw InputScriptError(out.str());
    }

private:
    std::string_view source_;
    int line_;
};

InputCommand ParseLine(std::string_view content, int lineNumber, const LineError& fail) {
    std::string_view rest = content;
    const std::string_view timeWord = NextWord(rest);
    const std::optional<double> time = ParseTime(timeWord);
    if (!time) fail("bad time " + Quote::Quoted(timeWord));

    InputCommand cmd;
    cmd.time = *time;
    cmd.line = lineNumber;
    const std::string_view name = NextWord(rest);
    if (name.empty()) fail("missing command after the time");
    // Words works on its own copy of the view, so `rest` still holds the untouched remainder that
    // click and type read below.
    const std::vector<std::string_view> args = Words(rest);

    if (name == "key") {
        if (args.size() != 1) fail("key needs one key name");
        std::optional<std::string> key = KeyName(args[0]);
        if (!key) fail("unknown key " + Quote::Quoted(args[0]));
        cmd.kind = InputCommand::Kind::Key;
        cmd.key = std::move(*key);
    } else if (name == "drag") {
        if (args.size() != 4 && args.size() != 5)
            fail("drag needs 4 numbers and an optional duration");
        // The default sits in the fifth slot and is overwritten only when a fifth number is given:
        // "drag 1 2 3 4" keeps 0.15.
        std::array<double, 5> v{0, 0, 0, 0, kDefaultDragSeconds};
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::optional<double> d = ParseDouble(args[i]);
            if (!d) fail("drag needs 4 numbers and an optional duration");
            v[i] = *d;
        }
        // Can fail only when a duration was written, since the default is positive, so args[4]
        // exists here.
        if (!(v[4] > 0)) fail("drag duration must be > 0 (got " + Quote::Quoted(args[4]) + ")");
        cmd.kind = InputCommand::Kind::Drag;
        cmd.from = Vector2(static_cast<float>(v[0]), static_cast<float>(v[1]));
        cmd.to = Vector2(static_cast<float>(v[2]), static_cast<float>(v[3]));
        cmd.duration = v[4];
    } else if (name == "tap") {
        std::optional<double> x, y;
        if (args.size() == 2) {
            x = ParseDouble(args[0]);
            y = ParseDouble(args[1]);
        }
        // Both stay empty when the word count is wrong, so one check covers a missing, extra or
        // malformed number.
        if (!x || !y) fail("tap needs 2 numbers");
        cmd.kind = InputCommand::Kind::Tap;
        cmd.from = Vector2(static_cast<float>(*x), static_cast<float>(*y));
    } else if (name == "click") {
        // Object names may hold spaces, so the button is the whole rest of the line.
        const std::string_view target = Trim(rest);
        if (target.empty()) fail("click needs a button name");
        cmd.kind = InputCommand::Kind::Click;
        cmd.target.assign(target);
    } else if (name == "pad") {
        // Tested before the button names and compared as written: "stick" must be lowercase, while
        // button names are lowered first.
        if (!args.empty() && args[0] == "stick") {
            std::optional<double> x, y;
            if (args.size() == 3) {
                x = ParseDouble(args[1]);
                y = ParseDouble(args[2]);
            }
            // The limits are inclusive, so a stick pushed fully to 1 or -1 is accepted. The empty
            // checks come first, which keeps the dereferences valid.
            if (!x || !y || *x < -1.0 || *x > 1.0 || *y < -1.0 || *y > 1.0)
                fail("pad stick needs 2 numbers from -1 to 1");
            cmd.kind = InputCommand::Kind::Stick;
            cmd.from = Vector2(static_cast<float>(*x), static_cast<float>(*y));
        } else {
            if (args.size() != 1) fail("pad needs a button name or stick X Y");
            std::string button(args[0]);
            for (char& c : button)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            bool known = false;
            for (std::string_view b : kPadButtons) known = known || b == button;
            if (!known) fail("unknown pad button " + Quote::Quoted(args[0]));
            cmd.kind = InputCommand::Kind::Pad;
            cmd.key = std::move(button);
        }
    } else if (name == "type") {
        // Spaces inside belong to the text; the ends are trimmed like every line.
        const std::string_view text = Trim(rest);
        if (text.empty()) fail("type needs some text");
        cmd.kind = InputCommand::Kind::Type;
        cmd.target.assign(text);
    } else if (name == "focuslost") {
        if (!args.empty()) fail("focuslost takes nothing after it");
        cmd.kind = InputCommand::Kind::FocusLost;
    } else if (name == "quit") {
        if (!args.empty()) fail("quit takes nothing after it");
        cmd.kind = InputCommand::Kind::Quit;
    } else {
        fail("unknown command " + Quote::Quoted(name));
    }
    return cmd;
}

}  // namespace

std::vector<InputCommand> ParseInputScript(std::string_view text, std::string_view sourceName) {
    std::vector<InputCommand> commands;
    std::string_view previousTime;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // Steps over the newline too; without one this was the last line and the text becomes
        // empty, ending the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

        const LineError fail(sourceName, lineNumber);
        // Measured before trimming, so comments and blanks count towards the limit.
        if (line.size() > kMaxLineBytes)
            fail("line longer than " + std::to_string(kMaxLineBytes) + " characters");
        // The cut is made at the first '#' wherever it stands, so button names and typed text
        // cannot contain one. Skipped lines have still been counted, which keeps the numbers in
        // messages true to the file.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;

        InputCommand cmd = ParseLine(line, lineNumber, fail);
        std::string_view rest = line;
        const std::string_view timeWord = NextWord(rest);
        // Quoted as written, so the message matches what the author sees in the file.
        if (!commands.empty() && cmd.time < commands.back().time)
            fail("times must not go backwards (" + Quote::Quoted(timeWord) + " after " +
                 Quote::Quoted(previousTime) + ")");
        // Equal times pass the check above and keep their file order. The view points into the
        // script text, which outlives the loop.
        previousTime = timeWord;
        commands.push_back(std::move(cmd));
    }
    return commands;
}

std::vector<InputCommand> LoadInputScript(const std::filesystem::path& file) {
    const std::string name = Quote::Escaped(file.string(), 200);
    std::error_code ec;
    // A directory opens fine as a stream and reads as empty; a device or a pipe may never end.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    // The type is settled before the stream is opened, because opening a pipe for reading can
    // block until something writes to it. Symlinks are followed here, so a link to a regular file
    // is accepted.
    if (ec || !std::filesystem::exists(status)) throw InputScriptError(name + ": cannot read");
    if (std::filesystem::is_directory(status)) throw InputScriptError(name + ": cannot read");
    if (!std::filesystem::is_regular_file(status)) throw InputScriptError(name + ": not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) throw InputScriptError(name + ": cannot read");
    // Read at most one byte past the cap: the file may grow after the check.
    std::string text(kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the eof and fail bits, which is normal here; only the
    // bad bit means a read error.
    if (in.bad()) throw InputScriptError(name + ": cannot read");
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Exactly 4194304 bytes still pass; the one extra byte in the buffer is what reveals a larger
    // file.
    if (text.size() > kMaxScriptBytes)
        throw InputScriptError(name + ": larger than " + std::to_string(kMaxScriptBytes / (1024 * 1024)) + " MiB");
    return ParseInputScript(text, name);
}
