#pragma once
// JSON-lines trace of a run (--trace FILE). Every line starts {"f":..,"t":..,"ev":..} and
// two runs with the same arguments must write the same bytes, so bug reports replay.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// What one field of a line holds: a number, a flag, a text, a list of numbers or of pairs.
// Texts and lists are only read while the line is written, so a field may point into a
// temporary of the call that writes it.
class TraceValue {
public:
    enum class Kind { Bool, Int, Uint, Double, Text, Ints, Pairs };
    TraceValue(bool v) : kind_(Kind::Bool), int_(v ? 1 : 0) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    TraceValue(T v) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            int_ = v;
        } else {
            kind_ = Kind::Uint;
            uint_ = v;
        }
    }
    TraceValue(double v) : kind_(Kind::Double), double_(v) {}
    TraceValue(float v) : kind_(Kind::Double), double_(v) {}
    TraceValue(const char* v) : kind_(Kind::Text), text_(v ? v : "") {}
    TraceValue(std::string_view v) : kind_(Kind::Text), text_(v) {}
    TraceValue(const std::string& v) : kind_(Kind::Text), text_(v) {}
    TraceValue(std::span<const int> v) : kind_(Kind::Ints), ints_(v) {}
    template <typename A>
    TraceValue(const std::vector<int, A>& v) : kind_(Kind::Ints), ints_(v.data(), v.size()) {}
    TraceValue(std::span<const std::array<int, 2>> v) : kind_(Kind::Pairs), pairs_(v) {}

    Kind kind() const { return kind_; }
    std::int64_t AsInt() const { return int_; }
    std::uint64_t AsUint() const { return uint_; }
    double AsDouble() const { return double_; }
    std::string_view AsText() const { return text_; }
    std::span<const int> AsInts() const { return ints_; }
    std::span<const std::array<int, 2>> AsPairs() const { return pairs_; }

private:
    Kind kind_ = Kind::Int;
    std::int64_t int_ = 0;
    std::uint64_t uint_ = 0;
    double double_ = 0.0;
    std::string_view text_;
    std::span<const int> ints_;
    std::span<const std::array<int, 2>> pairs_;
};

struct TraceField {
    std::string_view name;
    TraceValue value;
};

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Creates (or truncates) the file. False with a one-line reason when it cannot.
    // A trace already open is closed first.
    bool Open(const std::filesystem::path& file, std::string* error);
    bool IsOpen() const;
    // One line: f, t, ev, then the fields in the order given. Fields named f, t or ev are
    // dropped: they would overwrite the line's own; a name given twice keeps its first place
    // and its last value. Does nothing when closed. Written into a buffer the trace keeps, so
    // a line costs no heap allocation once the buffer has grown.
    void Write(std::int64_t frame, double time, std::string_view event, std::initializer_list<TraceField> fields = {});
    void Flush();
    void Close();

private:
    void Append(const TraceValue& value);
    void AppendText(std::string_view text);
    void AppendNumber(std::int64_t v);
    void AppendNumber(std::uint64_t v);
    void AppendNumber(double v);

    std::FILE* file_ = nullptr;
    std::string line_;  // reused between writes
};
