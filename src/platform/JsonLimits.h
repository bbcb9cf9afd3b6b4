#pragma once
// Parsing JSON from files others may have written: a document nested deeper than `maxDepth`
// is refused before it is built (writing one back, or even walking it, recurses that deep).
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace JsonLimits {
constexpr int kMaxDepth = 64;

// The document, or nothing when it is not JSON or nests deeper than `maxDepth`.
std::optional<nlohmann::json> Parse(std::string_view bytes, int maxDepth = kMaxDepth);
}  // namespace JsonLimits
