#pragma once
// Scripted input for replayable runs (--input FILE): one timed command per line.
//
//   5.5 key W                    # key W goes down
//   6.0 drag 300 700 420 580 0.3 # press, straight move, release; window pixels, y down
//   7.0 tap 360 640
//   8.0 click start              # the UI button of that object name
//   8.5 key tab                  # also escape, enter, space, backtab, backspace, minus ...
//   9.0 pad a                    # a gamepad button: a b x y start back up down left right
//   9.5 pad stick 0.8 0.8        # the left stick's position (x right, y up, -1 to 1)
//   10 type Ada Lovelace         # typed text, for an open text field
//   11 focuslost                 # the window loses focus
//   60 quit
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

struct InputCommand {
    enum class Kind { Key, Drag, Tap, Click, Quit, Pad, Stick, Type, FocusLost };
    double time = 0;  // seconds since the program started
    Kind kind = Kind::Quit;
    int line = 0;            // 1-based line in the script, for messages
    std::string key;         // Key: lowercase name ("w", "7", "up", "kp9", ...); Pad: button name
    Vector2 from{}, to{};    // Drag (from/to), Tap (from), Stick (from)
    double duration = 0.15;  // Drag, seconds
    std::string target;      // Click: scene-object name of the button; Type: the text
};

// what() is a single line "SOURCE:LINE: message", ready to print as it is.
class InputScriptError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// Limits a script must keep: real ones are a few kilobytes with short lines.
constexpr std::size_t kMaxScriptBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxLineBytes = 4096;

// Commands come back in file order; times never go backwards. Throws InputScriptError
// at the first bad line.
std::vector<InputCommand> ParseInputScript(std::string_view text, std::string_view sourceName);
// Throws InputScriptError "FILE: ..." when the file cannot be read, is not a regular file
// (a device or a pipe may never end) or is larger than kMaxScriptBytes.
std::vector<InputCommand> LoadInputScript(const std::filesystem::path& file);
