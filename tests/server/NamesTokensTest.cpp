// Names, board names, tokens and base64: what the server lets in.
#include <gtest/gtest.h>

#include <set>

#include "server/Names.h"
#include "server/RateLimiter.h"
#include "server/Tokens.h"

namespace {
// The clean form is compared byte for byte, so trimming must not touch the characters inside. The
// texts are raw UTF-8 in escapes, which allows sequences that are not valid.
struct NameCase {
    const char* raw;
    const char* clean;  // nullptr: refused
};

// The limit of 24 counts characters and not bytes: 24 letters of two bytes each take 48 bytes and
// pass, while 25 plain letters do not.
TEST(NamesTest, PlayerNamesAreTrimmedPrintableUtf8OfAtMost24Characters) {
    const NameCase cases[] = {
        {"Ada", "Ada"},
        {"  Ada Lovelace \t", "Ada Lovelace"},
        {"\xC3\xA9lodie", "\xC3\xA9lodie"},                         // é: two bytes, one character
        {"\xE5\xB0\x8F\xE6\x98\x8E", "\xE5\xB0\x8F\xE6\x98\x8E"},   // 小明
        {"\xF0\x9F\x8E\xAE gamer", "\xF0\x9F\x8E\xAE gamer"},       // an emoji
        {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},   // 24
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // 24 of 2 bytes
        {"abcdefghijklmnopqrstuvwxy", nullptr},  // 25
        {"", nullptr},
        {"   ", nullptr},
        {"a\nb", nullptr},
        {"a\x7f", nullptr},
        {"bell\x07", nullptr},
        {"\xC2\x85next", nullptr},                 // C1 control
        {"left\xE2\x80\xAEright", nullptr},        // right-to-left override
        {"\xC3", nullptr},                         // cut short
        {"\xC0\xAF", nullptr},                     // overlong '/'
        {"\xED\xA0\x80", nullptr},                 // a surrogate
        {"\xFF", nullptr},
    };
    for (const NameCase& c : cases) {
        std::string why;
        const auto clean = Names::CleanPlayerName(c.raw, &why);
        if (c.clean) {
            // A fatal check, since reading an empty optional on the next line would be undefined.
            ASSERT_TRUE(clean.has_value()) << c.raw << ": " << why;
            EXPECT_EQ(*clean, c.clean);
        } else {
            EXPECT_FALSE(clean.has_value()) << c.raw;
            // A refusal must say why.
            EXPECT_FALSE(why.empty());
        }
    }
}

// 128 characters are the most a board name may have, so 128 and 129 test both sides of the limit.
TEST(NamesTest, BoardNamesAreShortAndUrlSafe) {
    EXPECT_TRUE(Names::ValidBoard("shunt_best_scores"));
    EXPECT_TRUE(Names::ValidBoard("weekly-2026.52"));
    EXPECT_TRUE(Names::ValidBoard(std::string(128, 'b')));
    for (const char* bad : {"", "a b", "a/b", "..%2f", "<script>", "caf\xC3\xA9"}) EXPECT_FALSE(Names::ValidBoard(bad)) << bad;
    EXPECT_FALSE(Names::ValidBoard(std::string(129, 'b')));
}

TEST(TokensTest, TokensAreLongRandomAndOnlyTheirHashIsKept) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string token = Tokens::NewToken();
        EXPECT_EQ(token.size(), 43u);
        // These are the 64 characters of URL-safe base64. There is no plus, slash or padding, so a
        // token fits a header or a URL as it is.
        EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        // Inserting reports false for a value already there, so any repeat among the fifty fails.
        EXPECT_TRUE(seen.insert(token).second);
    }
    // SHA-256 of "abc".
    EXPECT_EQ(Tokens::Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(TokensTest, Base64RoundTripsAndRefusesAnythingElse) {
    // Every byte value occurs, zero included, so text that stopped at a zero byte would not come
    // back whole.
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // The lengths leave 0, 1 and 2 bytes over after groups of three, which covers each form of
    // padding as well as the empty string.
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 255u, 256u}) {
        const std::string bytes = all.substr(0, n);
        const std::string text = Tokens::EncodeBase64(bytes);
        EXPECT_EQ(Tokens::DecodedSize(text), n);
        const auto back = Tokens::DecodeBase64(text);
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(*back, bytes);
    }
    EXPECT_EQ(Tokens::EncodeBase64("Man"), "TWFu");
    EXPECT_EQ(Tokens::EncodeBase64("Ma"), "TWE=");
    // "TWF=" has the right length and padding, but F stands for 000101 and its last two bits
    // belong to no byte. They must be zero, as in "TWE=", so that each value has one spelling.
    for (const char* bad : {"TWE", "TW=u", "TWF u", "T===", "TWE=TWFu", "TWF\n", "TWF-", "TWF=" /* stray bits */})
        EXPECT_FALSE(Tokens::DecodeBase64(bad).has_value()) << bad;
}

TEST(RateLimiterTest, BurstThenTheAverageRateWithTheWaitToldInWholeSeconds) {
    RateLimiter limiter(60, 3);  // one a second, three at once
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Take("a", 100.0), 0);
    // The three at once are spent and one comes back each second, so the wait is 1.
    EXPECT_EQ(limiter.Take("a", 100.0), 1);
    EXPECT_EQ(limiter.Take("b", 100.0), 0);  // another key has its own bucket
    // Half a second is still missing and is rounded up to 1. The refused tries cost nothing, or
    // the one at 101.0 would fail too.
    EXPECT_EQ(limiter.Take("a", 100.5), 1);
    EXPECT_EQ(limiter.Take("a", 101.0), 0);
    RateLimiter slow(6, 1);  // one every ten seconds
    EXPECT_EQ(slow.Take("a", 0.0), 0);
    // After one second a tenth of the next turn is back, and the remaining nine tenths take 9
    // seconds.
    EXPECT_EQ(slow.Take("a", 1.0), 9);
    // A rate of zero switches the limit off instead of refusing everything.
    RateLimiter off(0, 0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(off.Take("a", 0.0), 0);
}
}  // namespace
