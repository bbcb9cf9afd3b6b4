#pragma once
// One row of the level table: the score that leaves the level and the two spawn chances.
#include <stdexcept>
#include <string>
#include <utility>

class Level {
public:
    // An argument outside its range; carries the parameter's name and the message.
    class ArgumentOutOfRange : public std::out_of_range {
    public:
        ArgumentOutOfRange(std::string paramName, const std::string& message)
            : std::out_of_range(message), paramName_(std::move(paramName)) {}
        const std::string& ParamName() const { return paramName_; }
        std::string Message() const { return what(); }

    private:
        std::string paramName_;
    };

    // Throws ArgumentOutOfRange: "rate" unless 0 < rate <= 1, "blockRate" unless 0 <= blockRate < 1.
    Level(int score, float rate, float blockRate);

    const int score;        // reaching it leaves this level
    const float rate;       // chance that a turn spawns a random block, in (0, 1]
    const float blockRate;  // chance that a spawned block is fixed, in [0, 1)
};
