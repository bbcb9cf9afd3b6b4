#include "services/Singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "services/Admob.h"
#include "support/Recorder.h"

namespace {

// A service that notes its steps, and one whose duplicates live until they start.
class Service : public Singleton<Service> {
public:
    static constexpr std::string_view kTypeName = "Service";
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Service>(*this); }
    void Start() override { started = true; }
    bool IsDuplicate() const { return duplicated; }
    bool started = false;
};

const std::string kCreated =
    "[Singleton] An instance of Service is needed in the scene, so '(singleton) Service' was created with "
    "KeepAcrossScenes.";
const std::string kQuit =
    "[Singleton] Instance 'Service' already destroyed on application quit. Won't create again - returning null.";
const std::string kTooMany =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene "
    "might fix it.";

class SingletonTest : public ::testing::Test {
protected:
    // A scene holding `count` services on objects "Host 0", "Host 1", ...; `askDuringBuild`
    // calls Instance before their creation-time steps have run.
    void RegisterHosts(const std::string& path, int count, bool askDuringBuild = false) {
        engine.RegisterScene(path, [this, count, askDuringBuild](Engine& e) {
            for (int i = 0; i < count; ++i)
                hosts.push_back(&e.CreateObject("Host " + std::to_string(i)).AddComponent<Service>());
            if (askDuringBuild) askedDuringBuild = Service::Instance(e);
        });
    }

    Engine engine;
    LogCapture log;
    std::vector<Service*> hosts;
    Service* askedDuringBuild = nullptr;
};

TEST_F(SingletonTest, FirstInstanceWithNoServiceCreatesOneKeptObjectAndLogsOnce) {
    Service* first = Service::Instance(engine);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "(singleton) Service");
    EXPECT_TRUE(first->gameObject().KeepAcrossScenes());
    EXPECT_FALSE(first->IsDuplicate());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], (LogLine{LogLevel::Info, kCreated}));

    log.Clear();
    EXPECT_EQ(Service::Instance(engine), first);
    EXPECT_EQ(Service::Instance(engine), first);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(engine.FindObjectsOfType<Service>().size(), 1u);
}

TEST_F(SingletonTest, ServiceInTheSceneAdoptsItselfAndInstanceReturnsItSilently) {
    RegisterHosts("Scenes/One", 1);
    engine.LoadSceneNow("Scenes/One");
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0]->gameObject().name(), "(singleton) Service");
    EXPECT_TRUE(hosts[0]->gameObject().KeepAcrossScenes());
    EXPECT_EQ(Service::Instance(engine), hosts[0]);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SingletonTest, AskedBeforeTheCreationStepUsesTheSceneServiceByItsName) {
    RegisterHosts("Scenes/One", 1, /*askDuringBuild=*/true);
    engine.LoadSceneNow("Scenes/One");
    EXPECT_EQ(askedDuringBuild, hosts[0]);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], (LogLine{LogLevel::Info, "[Singleton] Using instance already created: Host 0"}));
    // Its own creation step ran afterwards and adopted it; it is no duplicate.
    EXPECT_EQ(hosts[0]->gameObject().name(), "(singleton) Service");
    EXPECT_FALSE(hosts[0]->IsDuplicate());
}

TEST_F(SingletonTest, TwoServicesWhileNoneIsSetLogTheErrorAndGiveTheFirst) {
    std::size_t objectsAtTheCall = 0;
    engine.RegisterScene("Scenes/Two", [&](Engine& e) {
        for (int i = 0; i < 2; ++i) hosts.push_back(&e.CreateObject("Host " + std::to_string(i)).AddComponent<Service>());
        askedDuringBuild = Service::Instance(engine);
        objectsAtTheCall = e.FindObjectsOfType<Service>().size();
    });
    engine.LoadSceneNow("Scenes/Two");
    EXPECT_EQ(askedDuringBuild, hosts[0]);
    EXPECT_EQ(objectsAtTheCall, 2u);  // Instance itself destroys nothing and creates nothing
    EXPECT_EQ(log.Count(LogLevel::Error, kTooMany), 1);
    EXPECT_EQ(log.Count(LogLevel::Info), 0);
}

TEST_F(SingletonTest, ALaterSceneDuplicateIsRemovedAtOnceAndTheLiveOneStays) {
    RegisterHosts("Scenes/One", 1);
    engine.LoadSceneNow("Scenes/One");
    Service* live = hosts[0];
    StepFrames(engine, 1);
    live->started = false;
    hosts.clear();

    engine.LoadSceneNow("Scenes/One");  // brings a second Service
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(Service::Instance(engine), live);
    const std::vector<Service*> alive = engine.FindObjectsOfType<Service>();
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0], live);
    EXPECT_EQ(engine.Find("Host 0"), nullptr);  // the newcomer's object is gone, before any frame
    StepFrames(engine, 2);
    // Removing the duplicate is no shutdown: the live one is still answered, silently.
    EXPECT_EQ(Service::Instance(engine), live);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SingletonTest, AfterTheLiveInstanceIsDestroyedEveryCallWarnsAndCreatesNothing) {
    Service* live = Service::Instance(engine);
    ASSERT_NE(live, nullptr);
    engine.DestroyImmediate(live->gameObject());
    log.Clear();
    const std::size_t objects = engine.ObjectCount();

    for (int i = 0; i < 3; ++i) EXPECT_EQ(Service::Instance(engine), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, kQuit), 3);
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(engine.ObjectCount(), objects);

    // Not even a service that a scene brings afterwards brings it back.
    RegisterHosts("Scenes/One", 1);
    engine.LoadSceneNow("Scenes/One");
    EXPECT_EQ(Service::Instance(engine), nullptr);
}

TEST_F(SingletonTest, TheLiveInstanceSurvivesSceneLoadsWithItsState) {
    engine.RegisterScene("Scenes/Empty", [](Engine&) {});
    Service* live = Service::Instance(engine);
    live->started = true;
    engine.LoadSceneNow("Scenes/Empty");
    StepFrames(engine, 1);
    engine.LoadSceneNow("Scenes/Empty");
    EXPECT_EQ(Service::Instance(engine), live);
    EXPECT_TRUE(live->started);
}

// Admob keeps its duplicates until their start step, which removes them.
TEST_F(SingletonTest, AReInitDuplicateLivesUntilItHasStarted) {
    engine.RegisterScene("Scenes/Ads", [](Engine& e) { e.CreateObject("Ads").AddComponent<Admob>(); });
    engine.LoadSceneNow("Scenes/Ads");
    Admob* live = Admob::Instance(engine);
    ASSERT_NE(live, nullptr);
    StepFrames(engine, 1);

    engine.LoadSceneNow("Scenes/Ads");
    EXPECT_EQ(engine.FindObjectsOfType<Admob>().size(), 2u);
    StepFrames(engine, 1);
    const std::vector<Admob*> alive = engine.FindObjectsOfType<Admob>();
    ASSERT_EQ(alive.size(), 1u);
    EXPECT_EQ(alive[0], live);
    EXPECT_EQ(Admob::Instance(engine), live);
}

// The run is the engine's life: a second engine has its own instance, and one quitting leaves
// the other's alone.
TEST_F(SingletonTest, EachEngineHasItsOwnInstanceAndQuitState) {
    Engine other;
    Service* mine = Service::Instance(engine);
    Service* theirs = Service::Instance(other);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(&theirs->engine(), &other);

    engine.DestroyImmediate(mine->gameObject());
    log.Clear();
    EXPECT_EQ(Service::Instance(engine), nullptr);
    EXPECT_EQ(Service::Instance(other), theirs);
    EXPECT_EQ(log.Count(LogLevel::Warning, kQuit), 1);
}

// A scene component that still reaches the service as it goes (as the continue offer lets go
// of the ad events).
class Client : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Client>(*this); }
    void OnDestroy() override { *reached = Service::Instance(engine()) != nullptr; }
    bool* reached = nullptr;
};

// A normal quit unloads the scene before the services that outlive it, so nothing finds the
// service gone, even when the service came first in the scene.
TEST(SingletonQuitTest, ANormalQuitWarnsAboutNothing) {
    LogCapture log;
    bool reached = false;
    {
        Engine engine;
        engine.RegisterScene("Scenes/Play", [&reached](Engine& e) {
            e.CreateObject("Service").AddComponent<Service>();
            e.CreateObject("Client").AddComponent<Client>().reached = &reached;
        });
        engine.LoadSceneNow("Scenes/Play");
        StepFrames(engine, 2);
        ASSERT_NE(Service::Instance(engine), nullptr);
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

}  // namespace
