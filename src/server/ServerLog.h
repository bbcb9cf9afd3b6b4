#pragma once
// The server's own log: one line per event on stderr, with a UTC time. Never given a token,
// a replay or a request body.
#include <string_view>

namespace ServerLog {
void Line(std::string_view text);
// Tests and the load script silence the access lines; errors still print.
void SetAccessLog(bool on);
bool AccessLog();
}  // namespace ServerLog
