/*
 * Parses JSON in two passes: DepthCheck first follows the parser's events without building
 * anything, and only text that passes is parsed again into a document. Bad syntax and excess depth
 * both end as an empty result.
 */
#include "platform/JsonLimits.h"

namespace {
// Only counts nesting; returning false stops the parse at once.
class DepthCheck final : public nlohmann::json::json_sax_t {
public:
    explicit DepthCheck(int maxDepth) : maxDepth_(maxDepth) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Objects and arrays share one count. With a limit of 2, "[[1]]" passes, while the third
    // bracket of "[[[" makes the count 3 and stops the parse.
    bool start_object(std::size_t) override { return ++depth_ <= maxDepth_; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_ <= maxDepth_; }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int maxDepth_;
    int depth_ = 0;
};
}  // namespace

namespace JsonLimits {
std::optional<nlohmann::json> Parse(std::string_view bytes, int maxDepth) {
    // The count starts at zero and is never reset, so each parse needs a fresh checker.
    DepthCheck check(maxDepth);
    if (!nlohmann::json::sax_parse(bytes, &check, nlohmann::json::input_format_t::json, /*strict=*/true,
                                   /*ignore_comments=*/false))
        return std::nullopt;
    nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}
}  // namespace JsonLimits
