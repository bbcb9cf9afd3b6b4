#pragma once
// JSON-lines trace of a run (--trace FILE). Every line starts {"f":..,"t":..,"ev":..} and
// two runs with the same arguments must write the same bytes, so bug reports replay.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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
    // One line: f, t, ev, then the fields in the order they were inserted. Fields named
    // f, t or ev are dropped: they would overwrite the line's own. A non-object `fields`
    // (a slip, but not worth losing) goes in as "value". Does nothing when closed.
    void Write(std::int64_t frame, double time, std::string_view event,
               nlohmann::ordered_json fields = nlohmann::ordered_json::object());
    void Flush();
    void Close();

private:
    std::FILE* file_ = nullptr;
    std::string line_;  // reused between writes
};
