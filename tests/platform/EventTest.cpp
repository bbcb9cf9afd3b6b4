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
    for (const char* name : {"c", "a", "b"}) {
        event.Bind([&log, name](int v, const std::string& s) { log.push_back(name + std::to_string(v) + s); });
    }
    EXPECT_EQ(event.Count(), 3u);
    event.Raise(4, "!");
    event.Raise(5, "?");
    EXPECT_EQ(log, (std::vector<std::string>{"c4!", "a4!", "b4!", "c5?", "a5?", "b5?"}));
}

TEST(EventTest, IdsAreUniqueNonZeroAndUnbindRemovesOnlyThatBinding) {
    SimpleEvent event;
    std::vector<int> calls;
    const SimpleEvent::Id a = event.Bind([&] { calls.push_back(1); });
    const SimpleEvent::Id b = event.Bind([&] { calls.push_back(2); });
    const SimpleEvent::Id c = event.Bind([&] { calls.push_back(3); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);

    EXPECT_TRUE(event.Unbind(b));
    EXPECT_FALSE(event.Unbind(b));  // already gone
    EXPECT_FALSE(event.Unbind(0));
    EXPECT_FALSE(event.Unbind(c + 100));
    EXPECT_EQ(event.Count(), 2u);
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));

    // Ids are not reused after a removal.
    const SimpleEvent::Id d = event.Bind([&] { calls.push_back(4); });
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);

    event.UnbindAll();
    EXPECT_EQ(event.Count(), 0u);
    calls.clear();
    event.Raise();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(event.Bind(SimpleEvent::Handler{}), 0u);  // an empty handler binds nothing
    EXPECT_EQ(event.Count(), 0u);
}

TEST(EventTest, MemberBindingsAreRemovedByObjectAndMethodEarliestFirst) {
    std::vector<std::string> log;
    Listener x{"x", &log};
    Listener y{"y", &log};
    Event<int> event;
    event.Bind(&x, &Listener::OnValue);
    event.Bind(&y, &Listener::OnValue);  // same class and method, other object
    event.Bind(&x, &Listener::OnOther);  // same object, other method
    const Event<int>::Id later = event.Bind(&x, &Listener::OnValue);
    event.Bind([&](int v) { log.push_back("lambda:" + std::to_string(v)); });
    event.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"x:1", "y:1", "x other:1", "x:1", "lambda:1"}));

    EXPECT_TRUE(event.Unbind(&x, &Listener::OnValue));  // the first x:OnValue only
    EXPECT_FALSE(event.Unbind(&y, &Listener::OnOther));
    EXPECT_EQ(event.Count(), 4u);
    log.clear();
    event.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"y:2", "x other:2", "x:2", "lambda:2"}));

    EXPECT_TRUE(event.Unbind(later));  // a member binding goes by id too
    EXPECT_FALSE(event.Unbind(&x, &Listener::OnValue));
    EXPECT_TRUE(event.Unbind(&y, &Listener::OnValue));
    log.clear();
    event.Raise(3);
    EXPECT_EQ(log, (std::vector<std::string>{"x other:3", "lambda:3"}));
}

// Three handlers A, B, C; the `actor` runs `action` during the first raise only.
struct Ctx {
    SimpleEvent event;
    std::string log;
    std::map<char, SimpleEvent::Id> ids;
    SimpleEvent::Id BindLetter(char letter) { return ids[letter] = event.Bind([this, letter] { log += letter; }); }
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
        ctx.ids[letter] = ctx.event.Bind([&, letter] {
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
        DuringRaiseCase{"UnbindOfLaterHandlerSkipsIt", 'A', [](Ctx& x) { x.event.Unbind(x.ids['B']); }, "AC", "AC"},
        DuringRaiseCase{"UnbindOfEarlierHandler", 'C', [](Ctx& x) { x.event.Unbind(x.ids['A']); }, "ABC", "BC"},
        DuringRaiseCase{"UnbindSelf", 'B', [](Ctx& x) { x.event.Unbind(x.ids['B']); }, "ABC", "AC"},
        DuringRaiseCase{"UnbindSelfAndRebindMovesToTheEnd", 'B',
                        [](Ctx& x) {
                            x.event.Unbind(x.ids['B']);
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
                            x.event.Unbind(x.ids['D']);
                        },
                        "ABC", "ABCE"}),
    [](const ::testing::TestParamInfo<DuringRaiseCase>& info) { return info.param.name; });

TEST(EventTest, ManyBindsDuringARaiseKeepTheRunningHandlerIntact) {
    struct State {
        SimpleEvent event;
        std::string log;
        int silent = 0;
        bool first = true;
    } state;
    // A small handler lives inside the event's own storage (std::function's local buffer).
    // It reads its captures after binding enough to grow that storage: storage that moves
    // its elements would leave it reading freed memory (caught by the sanitizer build).
    const auto handler = [s = &state, letter = 'a'] {
        if (s->first) {
            s->first = false;
            for (int i = 0; i < 1000; ++i) s->event.Bind([s] { ++s->silent; });
        }
        s->log += letter;
    };
    static_assert(sizeof(handler) <= 16, "must fit std::function's local buffer");
    state.event.Bind(handler);
    state.event.Bind([s = &state] { s->log += '|'; });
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
    ctx.ids['A'] = ctx.event.Bind([&] {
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
    ctx.ids['C'] = ctx.event.Bind([&] {
        ctx.log += 'C';
        if (inNested && !cActed) {
            cActed = true;
            ctx.event.Unbind(ctx.ids['B']);  // B already ran in the nested raise, not yet in the outer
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

TEST(EventTest, CopyTakesTheLiveBindingsAndIsIndependent) {
    std::string log;
    SimpleEvent original;
    const SimpleEvent::Id a = original.Bind([&] { log += 'a'; });
    const SimpleEvent::Id b = original.Bind([&] { log += 'b'; });
    original.Unbind(a);
    SimpleEvent copy = original;
    EXPECT_EQ(copy.Count(), 1u);
    copy.Bind([&] { log += 'c'; });
    copy.Raise();
    EXPECT_EQ(log, "bc");
    EXPECT_TRUE(copy.Unbind(b));  // ids carry over
    log.clear();
    original.Raise();
    EXPECT_EQ(log, "b");

    SimpleEvent moved = std::move(original);
    EXPECT_EQ(moved.Count(), 1u);
    log.clear();
    moved.Raise();
    EXPECT_EQ(log, "b");
}

}  // namespace
