// The command line: NUL-separated arguments. Any of them must give options or one short
// error line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "app/CommandLine.h"

// Splits the input at zero bytes into arguments placed after a fixed program name, parses them,
// and checks whichever alternative comes back. A refusal must carry code 2 and a short text;
// options must hold limits and screenshot times that a run can reach. An exit with code 0 passes
// without a look at its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"shunt"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    args.push_back(current);
    if (args.size() > 64) return 0;
    std::vector<const char*> argv;
    // The pointers borrow from the strings in args, so args must not grow or change from here on.
    for (const std::string& a : args) argv.push_back(a.c_str());
    const auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (const auto* exit = std::get_if<CommandLineExit>(&parsed)) {
        if (exit->code != 0) {
            Fuzz::Check(exit->code == 2, "a refusal that does not exit with 2");
            // The first newline must also be the last character: "bad\n" passes, while "a\nb\n"
            // has its first at 1 and its end at 3.
            Fuzz::Check(exit->output.find('\n') == exit->output.size() - 1, "a refusal of more than one line");
            Fuzz::Check(exit->output.size() < 600, "a refusal that echoes too much");
        }
        return 0;
    }
    const RunOptions& o = std::get<RunOptions>(parsed);
    if (o.seconds) Fuzz::Check(std::isfinite(*o.seconds) && *o.seconds > 0.0, "seconds that never end");
    if (o.frames) Fuzz::Check(*o.frames > 0, "frames that never end");
    for (const RunOptions::Screenshot& s : o.screenshots)
        Fuzz::Check(std::isfinite(s.time) && s.time >= 0.0, "a screenshot time that never comes");
    Fuzz::Check(!(o.headless && !o.screenshots.empty()), "screenshots accepted without a window");
    return 0;
}
