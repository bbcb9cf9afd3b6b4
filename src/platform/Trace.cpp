#include "platform/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace {
// Game time is a sum of steps; rounding to microseconds keeps the text the same even
// when the last bits differ, and never prints "-0.0".
double StableTime(double t) {
    const double rounded = std::round(t * 1e6) / 1e6;
    return rounded == 0.0 ? 0.0 : rounded;
}
}  // namespace

Trace::~Trace() { Close(); }

bool Trace::Open(const std::filesystem::path& file, std::string* error) {
    Close();
    errno = 0;
    file_ = std::fopen(file.c_str(), "wb");
    if (file_ == nullptr) {
        if (error != nullptr) {
            const int err = errno;
            *error = "cannot create trace file " + file.string() + ": " +
                     (err != 0 ? std::strerror(err) : "unknown error");
        }
        return false;
    }
    return true;
}

bool Trace::IsOpen() const { return file_ != nullptr; }

void Trace::Write(std::int64_t frame, double time, std::string_view event,
                  nlohmann::ordered_json fields) {
    if (file_ == nullptr) return;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["f"] = frame;
    line["t"] = StableTime(time);
    line["ev"] = event;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const std::string& key = it.key();
            if (key == "f" || key == "t" || key == "ev") continue;
            line[key] = std::move(it.value());
        }
    } else if (!fields.is_null()) {
        line["value"] = std::move(fields);
    }
    // Text from the game (object names, log lines) may not be valid UTF-8; a trace line
    // with a replacement character beats losing the line or throwing mid-frame.
    line_ = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), file_);
}

void Trace::Flush() {
    if (file_ != nullptr) std::fflush(file_);
}

void Trace::Close() {
    if (file_ == nullptr) return;
    std::fclose(file_);  // flushes
    file_ = nullptr;
}
