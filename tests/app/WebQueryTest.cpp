// The page's query string as the browser build's command line.
#include "app/WebQuery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(WebQueryTest, ReadsWhatThePageIsAskedFor) {
    std::vector<std::string> warnings;
    // Adjacent literals join into one query. It mixes the forms a value can take: an escaped
    // slash, a bare name, an explicit 0 and a fraction. The name nosw must be accepted without a
    // warning, though no field is checked for it.
    const WebOptions o = ParseWebQuery("?seed=3&autoplay=1&trace=1&seconds=12.5&frames=40&reachability=2&fps=30"
                                       "&scene=Scenes%2FPlay&mute&verbose=0&fixed=1&nosw=1&stats=1",
                                       warnings);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(o.run.seed, 3u);
    EXPECT_TRUE(o.run.seedGiven);
    EXPECT_TRUE(o.run.autoplay);
    EXPECT_TRUE(o.trace);
    ASSERT_TRUE(o.run.seconds.has_value());
    EXPECT_DOUBLE_EQ(*o.run.seconds, 12.5);
    EXPECT_EQ(o.run.frames, 40);
    EXPECT_EQ(o.run.reachability, 2);
    EXPECT_EQ(o.run.fps, 30);
    EXPECT_TRUE(o.run.fpsGiven);
    EXPECT_EQ(o.run.scene, "Scenes/Play");
    EXPECT_TRUE(o.run.mute);  // a bare name is on
    EXPECT_FALSE(o.run.verbose);
    EXPECT_TRUE(o.fixedStep);
    // A fixed step alone does not turn fast on; the implication runs the other way, as
    // FastFramesAreFixedFrames checks.
    EXPECT_FALSE(o.fast);
    EXPECT_TRUE(o.stats);
}

TEST(WebQueryTest, NothingAskedIsTheDefaults) {
    // Empty pieces between separators are skipped silently, not reported as unknown parameters.
    for (const char* q : {"", "?", "&&", "?&"}) {
        std::vector<std::string> warnings;
        const WebOptions o = ParseWebQuery(q, warnings);
        EXPECT_TRUE(warnings.empty()) << q;
        EXPECT_FALSE(o.run.seedGiven);
        EXPECT_FALSE(o.run.autoplay);
        EXPECT_FALSE(o.trace);
        EXPECT_FALSE(o.fixedStep);
        EXPECT_EQ(o.run.fps, 60);
        EXPECT_FALSE(o.run.seconds.has_value());
        EXPECT_FALSE(o.run.reachability.has_value());
    }
}

// This query also has no leading question mark, so the parser must take both forms.
TEST(WebQueryTest, FastFramesAreFixedFrames) {
    std::vector<std::string> warnings;
    const WebOptions o = ParseWebQuery("fast=1", warnings);
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.fixedStep);
}

// Each bad parameter is one warning naming it and its value; it keeps its default and the
// good ones around it still apply.
TEST(WebQueryTest, EachBadParameterIsOneWarningAndKeepsItsDefault) {
    struct Case {
        const char* param;
        const char* named;
    };
    // 4294967296 is 2^32, one more than a 32-bit seed can hold. "3x" starts with a number but has
    // a tail, and "inf" is a float spelling that is not a usable length. The first case also
    // checks that the warning quotes the value.
    const Case cases[] = {
        {"seed=-1", "?seed='-1'"},           {"seed=4294967296", "?seed="},  {"seed=3x", "?seed="},
        {"fps=0", "?fps="},                  {"fps=1001", "?fps="},          {"seconds=0", "?seconds="},
        {"seconds=inf", "?seconds="},        {"seconds=", "?seconds="},      {"frames=0", "?frames="},
        {"reachability=3", "?reachability="}, {"autoplay=maybe", "?autoplay="}, {"colour=red", "unknown parameter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        // For the seed cases no good seed is added, since it would set seedGiven and hide whether
        // the bad one was refused.
        const bool seedCase = std::string(c.param).rfind("seed", 0) == 0;
        std::vector<std::string> warnings;
        // The bad parameter sits between trace=1 and, for the other cases, seed=7, so parsing must
        // carry on past it.
        const WebOptions o = ParseWebQuery(std::string("?trace=1&") + c.param + (seedCase ? "" : "&seed=7"), warnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings.front().find(c.named), std::string::npos) << warnings.front();
        EXPECT_EQ(warnings.front().find('\n'), std::string::npos);
        EXPECT_TRUE(o.trace);
        EXPECT_EQ(o.run.fps, 60);
        EXPECT_FALSE(o.run.seconds.has_value());
        EXPECT_FALSE(o.run.frames.has_value());
        EXPECT_FALSE(o.run.reachability.has_value());
        EXPECT_FALSE(o.run.autoplay);
        EXPECT_EQ(o.run.seedGiven, !seedCase);
        EXPECT_EQ(o.run.seed, seedCase ? 0u : 7u);
    }
}

TEST(WebQueryTest, EscapesAreDecodedAndBrokenOnesKept) {
    std::vector<std::string> warnings;
    EXPECT_EQ(ParseWebQuery("scene=Scenes%2fMainMenu", warnings).run.scene, "Scenes/MainMenu");
    // A plus becomes a space, while "%2" lacks its second hex digit and stays as typed, without a
    // warning.
    EXPECT_EQ(ParseWebQuery("scene=a+b%2", warnings).run.scene, "a b%2");
    EXPECT_EQ(ParseWebQuery("scene=%zz", warnings).run.scene, "%zz");
    EXPECT_TRUE(warnings.empty());
}
