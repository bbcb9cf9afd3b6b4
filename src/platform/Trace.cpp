#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Game time is a sum of steps; rounding to microseconds keeps the text the same even
// when the last bits differ, and never prints "-0.0".
double StableTime(double t) {
    const double rounded = std::round(t * 1e6) / 1e6;
    return rounded == 0.0 ? 0.0 : rounded;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`, or 0: no
// overlong forms, surrogates or code points past U+10FFFF.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((byte(k) & 0xC0) != 0x80) return 0;
    return length;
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

void Trace::Write(std::int64_t frame, double time, std::string_view event, std::initializer_list<TraceField> fields) {
    if (file_ == nullptr) return;
    line_.clear();
    line_ += "{\"f\":";
    AppendNumber(frame);
    line_ += ",\"t\":";
    AppendNumber(StableTime(time));
    line_ += ",\"ev\":";
    AppendText(event);
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        if (field->name == "f" || field->name == "t" || field->name == "ev") continue;
        const auto same = [&](const TraceField& other) { return other.name == field->name; };
        if (std::any_of(fields.begin(), field, same)) continue;  // written at its first place
        const TraceField* last = field;
        for (auto later = field + 1; later != fields.end(); ++later)
            if (same(*later)) last = later;
        line_ += ',';
        AppendText(field->name);
        line_ += ':';
        Append(last->value);
    }
    line_ += "}\n";
    std::fwrite(line_.data(), 1, line_.size(), file_);
}

void Trace::Append(const TraceValue& value) {
    switch (value.kind()) {
        case TraceValue::Kind::Bool: line_ += value.AsInt() != 0 ? "true" : "false"; break;
        case TraceValue::Kind::Int: AppendNumber(value.AsInt()); break;
        case TraceValue::Kind::Uint: AppendNumber(value.AsUint()); break;
        case TraceValue::Kind::Double: AppendNumber(value.AsDouble()); break;
        case TraceValue::Kind::Text: AppendText(value.AsText()); break;
        case TraceValue::Kind::Ints: {
            line_ += '[';
            bool first = true;
            for (int v : value.AsInts()) {
                if (!first) line_ += ',';
                first = false;
                AppendNumber(static_cast<std::int64_t>(v));
            }
            line_ += ']';
            break;
        }
        case TraceValue::Kind::Pairs: {
            line_ += '[';
            bool first = true;
            for (const auto& pair : value.AsPairs()) {
                if (!first) line_ += ',';
                first = false;
                line_ += '[';
                AppendNumber(static_cast<std::int64_t>(pair[0]));
                line_ += ',';
                AppendNumber(static_cast<std::int64_t>(pair[1]));
                line_ += ']';
            }
            line_ += ']';
            break;
        }
    }
}

void Trace::AppendNumber(std::int64_t v) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    line_.append(buffer, end);
}

void Trace::AppendNumber(std::uint64_t v) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    line_.append(buffer, end);
}

void Trace::AppendNumber(double v) {
    // JSON has no infinity or NaN.
    if (!std::isfinite(v)) {
        line_ += "null";
        return;
    }
    // The fewest digits that read back as the same number (printf, as the browser build's
    // library has no floating-point to_chars); fixed in a time's range, so a whole number
    // keeps its ".0" and a time always reads as one.
    const double magnitude = std::fabs(v);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e15);
    char buffer[64];
    int length = 0;
    for (int digits = plain ? 1 : 0; digits <= 24; ++digits) {
        length = std::snprintf(buffer, sizeof buffer, plain ? "%.*f" : "%.*e", digits, v);
        if (length > 0 && length < static_cast<int>(sizeof buffer) && std::strtod(buffer, nullptr) == v) break;
    }
    if (length > 0) line_.append(buffer, static_cast<std::size_t>(std::min(length, static_cast<int>(sizeof buffer) - 1)));
}

void Trace::AppendText(std::string_view text) {
    // Text from the game (object names, log lines) may not be valid UTF-8; a trace line with
    // a replacement character beats losing the line.
    static constexpr char kHex[] = "0123456789abcdef";
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    line_ += '"';
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': line_ += "\\\""; break;
                case '\\': line_ += "\\\\"; break;
                case '\b': line_ += "\\b"; break;
                case '\f': line_ += "\\f"; break;
                case '\n': line_ += "\\n"; break;
                case '\r': line_ += "\\r"; break;
                case '\t': line_ += "\\t"; break;
                default:
                    if (c < 0x20) {
                        line_ += "\\u00";
                        line_ += kHex[c >> 4];
                        line_ += kHex[c & 15];
                    } else {
                        line_ += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        // A well-formed sequence goes through as it is; anything else, up to the next byte
        // that could start a character, becomes one replacement character.
        const std::size_t length = Utf8Length(text, i);
        if (length > 0) {
            line_.append(text.substr(i, length));
            i += length;
        } else {
            line_ += kReplacement;
            ++i;
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        }
    }
    line_ += '"';
}

void Trace::Flush() {
    if (file_ != nullptr) std::fflush(file_);
}

void Trace::Close() {
    if (file_ == nullptr) return;
    std::fclose(file_);  // flushes
    file_ = nullptr;
}
