// Input scripts come from bug reports and players: any bytes must give commands or one
// error line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/InputScript.h"

// Parses the raw bytes as a script and checks either outcome: commands in time order with usable
// times, or one short InputScriptError that starts with the name passed in. An exception of
// another type is not caught here, so it ends the run as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<InputCommand> commands = ParseInputScript(text, "fuzz.txt");
        // Starts at 1 so that each command has one before it; equal times pass.
        for (std::size_t i = 1; i < commands.size(); ++i)
            Fuzz::Check(commands[i - 1].time <= commands[i].time, "times go backwards");
        for (const InputCommand& c : commands) {
            Fuzz::Check(c.time >= 0.0 && c.time == c.time, "a time that is not a plain number");
            if (c.kind == InputCommand::Kind::Drag) Fuzz::Check(c.duration > 0.0, "a drag of no duration");
        }
    } catch (const InputScriptError& e) {
        const std::string message = e.what();
        Fuzz::Check(message.find('\n') == std::string::npos, "an error of more than one line");
        Fuzz::Check(message.size() < 400, "an error that echoes too much");
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        Fuzz::Check(message.rfind("fuzz.txt:", 0) == 0, "an error that does not name the file");
    }
    return 0;
}
