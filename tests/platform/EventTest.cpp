#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace {

// Records calls into a shared log so a test can see the order across objects.
struct Listener {
    std::string name;
    std::vector<std::string>* log;
    void OnValue(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void OnOther(int v) { log->push_back(name + " other:" + std::to_string(v)); }
};

TEST(EventTest, RaisesInBindingOrderAndPassesArguments) {
    Event<int, const std::string&> event;
    std::vector<std::string> log;
    std::vector<Subscription> subs;
    for (const char* name : {"c", "a", "b"}) {
        subs.push_back(
            event.Bind([&log, name](int v, const std::string& s) { log.push_back(name + std::to_string(v) + s); }));
    }
    EXPECT_EQ(event.Count(), 3u);
    event.Raise(4, "!");
    event.Raise(5, "?");
    EXPECT_EQ(log, (std::vector<std::string>{"c4!", "a4!", "b4!", "c5?", "a5?", "b5?"}));
}

TEST(EventTest, EndingASubscriptionRemovesOnlyThatBinding) {
    SimpleEvent event;
    std::vector<int> calls;
    Subscription a = event.Bind([&] { calls.push_back(1); });
    Subscription b = event.Bind([&] { calls.push_back(2); });
    Subscription c = event.Bind([&] { calls.push_back(3); });
    EXPECT_TRUE(b.Active());

    b.End();
    b.End();  // already gone
    EXPECT_FALSE(b.Active());
    EXPECT_EQ(event.Count(), 2u);
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    // Going out of scope ends it; a moved subscription keeps its binding; assigning over a
    // live one ends the old binding.
    {
        Subscription d = event.Bind([&] { calls.push_back(4); });
        Subscription moved = std::move(d);
        EXPECT_FALSE(d.Active());  // NOLINT(bugprone-use-after-move): a moved-from one is empty
        EXPECT_EQ(event.Count(), 3u);
    }
    EXPECT_EQ(event.Count(), 2u);
    a = std::move(c);
    calls.clear();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{3}));

    event.UnbindAll();
    EXPECT_EQ(event.Count(), 0u);
    EXPECT_FALSE(a.Active());
    calls.clear();
    event.Raise();
    EXPECT_TRUE(calls.empty());
    const Subscription none = event.Bind(SimpleEvent::Handler{});  // an empty handler binds nothing
    EXPECT_FALSE(none.Active());
    EXPECT_EQ(event.Count(), 0u);
}

TEST(EventTest, TheEventMayGoBeforeItsSubscriptions) {
    int calls = 0;
    Subscription sub;
    {
        SimpleEvent event;
        sub = event.Bind([&] { ++calls; });
        EXPECT_TRUE(sub.Active());
        event.Raise();
    }
    EXPECT_FALSE(sub.Active());
    sub.End();  // nothing left to unbind
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, MemberBindingsOfPlainObjects) {
    std::vector<std::string> log;
    Listener x{"x", &log};
    Listener y{"y", &log};
    Event<int> event;
    Subscription xValue = event.Bind(&x, &Listener::OnValue);
    const Subscription yValue = event.Bind(&y, &Listener::OnValue);  // same class and method, other object
    const Subscription xOther = event.Bind(&x, &Listener::OnOther);  // same object, other method
    const Subscription lambda = event.Bind([&](int v) { log.push_back("lambda:" + std::to_string(v)); });
    EXPECT_FALSE(event.Bind(static_cast<Listener*>(nullptr), &Listener::OnValue).Active());
    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"x:1", "y:1", "x other:1", "lambda:1"}));

    xValue.End();
    EXPECT_EQ(event.Count(), 3u);
    log.clear();
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"y:2", "x other:2", "lambda:2"}));
}

// Three handlers A, B, C; the `actor` runs `action` during the first raise only.
struct Ctx {
    SimpleEvent event;
    std::string log;
    std::map<char, Subscription> subs;
    void BindLetter(char letter) { subs[letter] = event.Bind([this, letter] { log += letter; }); }
};

struct DuringRaiseCase {
    const char* name;
    char actor;
    std::function<void(Ctx&)> action;
    std::string firstRaise;
    std::string secondRaise;
};

class EventDuringRaiseTest : public ::testing::TestWithParam<DuringRaiseCase> {};

TEST_P(EventDuringRaiseTest, BindsAndUnbindsTakeEffectAsDocumented) {
    const DuringRaiseCase& c = GetParam();
    Ctx ctx;
    bool acted = false;
    for (const char letter : {'A', 'B', 'C'}) {
        ctx.subs[letter] = ctx.event.Bind([&, letter] {
            ctx.log += letter;
            if (letter == c.actor && !acted) {
                acted = true;
                c.action(ctx);
            }
        });
    }
    ctx.event.Raise();
    EXPECT_EQ(ctx.log, c.firstRaise);
    EXPECT_EQ(ctx.event.Count(), c.secondRaise.size());
    ctx.log.clear();
    ctx.event.Raise();
    EXPECT_EQ(ctx.log, c.secondRaise);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventDuringRaiseTest,
    ::testing::Values(
        DuringRaiseCase{"BindIsNotCalledInThatRaise", 'A', [](Ctx& x) { x.BindLetter('D'); }, "ABC", "ABCD"},
        DuringRaiseCase{"UnbindOfLaterHandlerSkipsIt", 'A', [](Ctx& x) { x.subs['B'].End(); }, "AC", "AC"},
        DuringRaiseCase{"UnbindOfEarlierHandler", 'C', [](Ctx& x) { x.subs['A'].End(); }, "ABC", "BC"},
        DuringRaiseCase{"UnbindSelf", 'B', [](Ctx& x) { x.subs['B'].End(); }, "ABC", "AC"},
        DuringRaiseCase{"UnbindSelfAndRebindMovesToTheEnd", 'B',
                        [](Ctx& x) {
                            x.subs['B'].End();
                            x.BindLetter('B');
                        },
                        "ABC", "ACB"},
        DuringRaiseCase{"UnbindAllStopsTheRest", 'B', [](Ctx& x) { x.event.UnbindAll(); }, "AB", ""},
        DuringRaiseCase{"UnbindAllThenBind", 'A',
                        [](Ctx& x) {
                            x.event.UnbindAll();
                            x.BindLetter('E');
                        },
                        "A", "E"},
        DuringRaiseCase{"UnbindOfHandlerBoundInTheSameRaise", 'A',
                        [](Ctx& x) {
                            x.BindLetter('D');
                            x.BindLetter('E');
                            x.subs['D'].End();
                        },
                        "ABC", "ABCE"}),
    [](const ::testing::TestParamInfo<DuringRaiseCase>& info) { return info.param.name; });

TEST(EventTest, ManyBindsDuringARaiseKeepTheRunningHandlerIntact) {
    struct State {
        SimpleEvent event;
        std::string log;
        int silent = 0;
        bool first = true;
        std::vector<Subscription> subs;
    } state;
    // A small handler lives inside the event's own storage (std::function's local buffer).
    // It reads its captures after binding enough to grow that storage: storage that moves
    // its elements would leave it reading freed memory (caught by the sanitizer build).
    const auto handler = [s = &state, letter = 'a'] {
        if (s->first) {
            s->first = false;
            for (int i = 0; i < 1000; ++i) s->subs.push_back(s->event.Bind([s] { ++s->silent; }));
        }
        s->log += letter;
    };
    static_assert(sizeof(handler) <= 16, "must fit std::function's local buffer");
    state.subs.push_back(state.event.Bind(handler));
    state.subs.push_back(state.event.Bind([s = &state] { s->log += '|'; }));
    state.event.Raise();
    EXPECT_EQ(state.log, "a|");
    EXPECT_EQ(state.silent, 0);
    EXPECT_EQ(state.event.Count(), 1002u);
    state.event.Raise();
    EXPECT_EQ(state.silent, 1000);
    EXPECT_EQ(state.log, "a|a|");
}

TEST(EventTest, NestedRaisesSeeTheBindingsOfTheirOwnStart) {
    Ctx ctx;
    bool nestedDone = false;
    bool inNested = false;
    bool cActed = false;
    ctx.subs['A'] = ctx.event.Bind([&] {
        ctx.log += 'A';
        if (!nestedDone) {
            nestedDone = true;
            ctx.BindLetter('D');  // bound before the nested raise starts: only that one calls it
            inNested = true;
            ctx.event.Raise();
            inNested = false;
        }
    });
    ctx.BindLetter('B');
    ctx.subs['C'] = ctx.event.Bind([&] {
        ctx.log += 'C';
        if (inNested && !cActed) {
            cActed = true;
            ctx.subs['B'].End();  // B already ran in the nested raise, not yet in the outer
            ctx.BindLetter('E');             // bound during both raises: called by neither
        }
    });
    ctx.event.Raise();
    EXPECT_EQ(ctx.log, "A" "ABCD" "C");
    EXPECT_EQ(ctx.event.Count(), 4u);
    ctx.log.clear();
    ctx.event.Raise();
    EXPECT_EQ(ctx.log, "ACDE");
}

TEST(EventTest, CopyTakesTheLiveBindingsAndTheirSubscriptionsReachIt) {
    std::string log;
    SimpleEvent original;
    Subscription a = original.Bind([&] { log += 'a'; });
    Subscription b = original.Bind([&] { log += 'b'; });
    a.End();
    SimpleEvent copy = original;
    EXPECT_EQ(copy.Count(), 1u);
    const Subscription c = copy.Bind([&] { log += 'c'; });
    copy.Raise();
    EXPECT_EQ(log, "bc");
    log.clear();
    original.Raise();
    EXPECT_EQ(log, "b");  // the copy's own binding is not in the original

    SimpleEvent moved = std::move(original);
    EXPECT_EQ(moved.Count(), 1u);
    log.clear();
    moved.Raise();
    EXPECT_EQ(log, "b");

    // One subscription, one binding: ending it unbinds it from every copy.
    b.End();
    log.clear();
    copy.Raise();
    moved.Raise();
    EXPECT_EQ(log, "c");
    EXPECT_EQ(moved.Count(), 0u);
}

}  // namespace
