#pragma once
// Text that came from outside (a file, the command line, the environment) as it may appear in
// a message: one line, control bytes escaped, cut short, so a hostile input can neither forge
// log lines nor flood the terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace Quote {
constexpr std::size_t kEchoed = 80;

// Control bytes and DEL as \xNN; what would print past `max` characters becomes "..." (never
// half a UTF-8 character).
std::string Escaped(std::string_view text, std::size_t max = kEchoed);
// Escaped, in single quotes: 'like this'.
std::string Quoted(std::string_view text, std::size_t max = kEchoed);
}  // namespace Quote
