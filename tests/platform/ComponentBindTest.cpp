// Component::Bind: a component's bindings end with it, in the original event and its copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Button.h"
#include "platform/Engine.h"
#include "support/Recorder.h"

namespace {
class Listener : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Listener>(*this); }
    void OnClick() { log->push_back(gameObject().name() + ":click"); }
    void OnValue(int v) { log->push_back(gameObject().name() + ":" + std::to_string(v)); }
    void OnDouble(int v) { log->push_back(gameObject().name() + ":" + std::to_string(2 * v)); }
    void OnDestroy() override { log->push_back(gameObject().name() + ":destroy"); }
};

enum class Ending { Destroy, DestroyImmediate, SceneLoad };
struct EndingCase {
    const char* name;
    Ending ending;
    friend void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }
};
class ComponentBindTest : public ::testing::TestWithParam<EndingCase> {};
}  // namespace

TEST_P(ComponentBindTest, BindingsEndWithTheComponentInTheEventAndItsCopies) {
    std::vector<std::string> log;
    Engine engine;
    Button* button = nullptr;
    Listener* listener = nullptr;
    Event<int> numbers;  // outlives the scene
    engine.RegisterScene("Scenes/A", [&](Engine& e) {
        button = &e.CreateObject("button").AddComponent<Button>();
        listener = &e.CreateObject("listener").AddComponent<Listener>();
        listener->log = &log;
        listener->Bind(button->onClick, &Listener::OnClick);
        listener->Bind(numbers, &Listener::OnValue);
    });
    engine.RegisterScene("Scenes/B", [](Engine&) {});
    engine.LoadSceneNow("Scenes/A");
    StepFrames(engine, 1);
    EXPECT_EQ(listener->BindingCount(), 2u);

    // A copy of the button takes the binding; a copy of the listener listens to nothing.
    Button& copiedButton = engine.Instantiate(*button, Vector3(0.0f), glm::quat(1, 0, 0, 0));
    Listener& copiedListener = engine.Instantiate(*listener, Vector3(0.0f), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copiedListener.BindingCount(), 0u);
    engine.DontDestroyOnLoad(copiedButton.gameObject());
    button->Click();
    copiedButton.Click();
    numbers.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"listener:click", "listener:click", "listener:1"}));
    log.clear();

    switch (GetParam().ending) {
        case Ending::Destroy:
            engine.Destroy(listener->gameObject());
            numbers.Raise(2);  // still there until the end of the frame
            StepFrames(engine, 1);
            break;
        case Ending::DestroyImmediate: engine.DestroyImmediate(listener->gameObject()); break;
        case Ending::SceneLoad:
            engine.LoadScene("Scenes/B");
            StepFrames(engine, 1);
            break;
    }
    // No handler is left holding the listener: the kept copy of the button and the event
    // that outlives the scene call nobody (the sanitizer build would see a call).
    copiedButton.Click();
    numbers.Raise(3);
    EXPECT_EQ(numbers.Count(), 0u);
    EXPECT_EQ(copiedButton.onClick.Count(), 0u);
    const std::vector<std::string> expected =
        GetParam().ending == Ending::Destroy
            ? std::vector<std::string>{"listener:2", "listener:destroy"}
            : GetParam().ending == Ending::SceneLoad
                  ? std::vector<std::string>{"listener:destroy", "listener(Clone):destroy"}
                  : std::vector<std::string>{"listener:destroy"};
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Endings, ComponentBindTest,
                         ::testing::Values(EndingCase{"Destroy", Ending::Destroy},
                                           EndingCase{"DestroyImmediate", Ending::DestroyImmediate},
                                           EndingCase{"SceneLoad", Ending::SceneLoad}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentBindTest, BindingsToEventsThatWentAreDropped) {
    std::vector<std::string> log;
    Engine engine;
    auto& listener = engine.CreateObject("listener").AddComponent<Listener>();
    listener.log = &log;
    {
        Event<int> shortLived;
        listener.Bind(shortLived, &Listener::OnValue);
        EXPECT_EQ(listener.BindingCount(), 1u);
    }
    EXPECT_EQ(listener.BindingCount(), 0u);
    Event<int> kept;
    listener.Bind(kept, &Listener::OnValue);
    kept.Raise(7);
    EXPECT_EQ(log, std::vector<std::string>{"listener:7"});
    EXPECT_EQ(listener.BindingCount(), 1u);
}

// Handlers keep one shared copy of each method pointer: methods of one signature stay apart,
// and each listener is called as itself.
TEST(ComponentBindTest, MethodsOfOneSignatureAndTheirListenersStayApart) {
    std::vector<std::string> log;  // before the engine: OnDestroy writes to it
    Engine engine;
    Event<int> numbers;
    Listener& a = engine.CreateObject("a").AddComponent<Listener>();
    Listener& b = engine.CreateObject("b").AddComponent<Listener>();
    a.log = b.log = &log;
    a.Bind(numbers, &Listener::OnValue);
    b.Bind(numbers, &Listener::OnDouble);
    a.Bind(numbers, &Listener::OnDouble);
    b.Bind(numbers, &Listener::OnValue);
    numbers.Raise(5);
    EXPECT_EQ(log, (std::vector<std::string>{"a:5", "b:10", "a:10", "b:5"}));
    log.clear();
}
