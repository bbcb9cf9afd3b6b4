#pragma once
// The engine: one object holding everything a running game needs (clock, random
// generator, scene objects, routines, tweens, trigger contacts, input, settings, trace).
// Tests create a fresh one; components reach it through their object.
//
// Frame order (docs/ENGINE.md has it step by step): (devices fill input) → clock → Start
// of new components → trigger contacts → pointer notifications → Update → tweens → routine
// waits → draw → end-of-frame waits → destroys and scene load → service answers → frame
// hooks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "platform/RoutineRunner.h"
#include "platform/Time.h"
#include "platform/Trace.h"

class TweenRunner;
class TriggerWorld;
class PointerDispatch;
class SettingsStore;
class AudioDevice;
class AppServices;
class GamesService;
class AdClient;
class OutsideTap;

// Whatever draws frames (the desktop renderer); headless runs have none.
class FrameDrawer {
public:
    virtual ~FrameDrawer() = default;
    virtual void Draw(Engine& engine) = 0;
};

struct EngineOptions {
    std::uint32_t seed = 0;
    std::filesystem::path dataDir;  // empty: a private temporary folder, removed with the engine
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- per-engine state ------------------------------------------------------------------
    // This engine's one T, made on first use (from the engine when T takes one, else default)
    // and destroyed with the engine, after its scene, newest first. What a game keeps across
    // its scenes lives here (the services' instances, the current level, the tutorial flag),
    // so two engines in one process share nothing.
    template <class T>
    T& State() {
        for (const StateEntry& s : states_)
            if (s.key == &kStateKey<T>) return *static_cast<T*>(s.object.get());
        StatePtr owned(nullptr, [](void* p) { delete static_cast<T*>(p); });
        if constexpr (std::is_constructible_v<T, Engine&>)
            owned.reset(new T(*this));
        else
            owned.reset(new T());
        T& made = *static_cast<T*>(owned.get());
        states_.push_back(StateEntry{&kStateKey<T>, std::move(owned)});
        return made;
    }

    // The table the handles of this engine's objects resolve through.
    ObjectSlots& slots() { return slots_; }
    const ObjectSlots& slots() const { return slots_; }

    // ---- scene objects --------------------------------------------------------------------
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    // Deep copy of `original` (children and components included); handles that point inside
    // the copied hierarchy are re-pointed at the copies. Position and rotation are world.
    GameObject& Instantiate(const GameObject& original, Vector3 position, glm::quat rotation,
                            GameObject* parent = nullptr);
    GameObject& Instantiate(const GameObject& original);
    // The copy's component that corresponds to `component` of the original.
    template <class T>
    T& Instantiate(const T& component, Vector3 position, glm::quat rotation, GameObject* parent = nullptr) {
        GameObject& copy = Instantiate(component.gameObject(), position, rotation, parent);
        return static_cast<T&>(CorrespondingComponent(component, copy));
    }
    // Leaves the scene at the end of the frame, or `delay` seconds of game time later.
    void Destroy(GameObject& object, float delay = 0.0f);
    // Leaves the scene now: OnDestroy runs, handles go none, routines and tweens end.
    void DestroyImmediate(GameObject& object);
    void DontDestroyOnLoad(GameObject& object);

    // Active components of a type, in creation order.
    template <class T>
    T* FindObjectOfType() {
        for (const ComponentRegistry::Member& m : Registered<T>())
            if (!m.component->destroyed_ && m.component->gameObject().activeInHierarchy()) return static_cast<T*>(m.typed);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() {
        std::vector<T*> out;
        for (const ComponentRegistry::Member& m : Registered<T>())
            if (!m.component->destroyed_ && m.component->gameObject().activeInHierarchy())
                out.push_back(static_cast<T*>(m.typed));
        return out;
    }
    // Every component of a type (or derived from it) in creation order, active or not,
    // including those destroyed this frame (isActiveAndEnabled is false for them). Walk it by
    // index: a component attached meanwhile joins the end.
    template <class T>
    const PoolVector<ComponentRegistry::Member>& Registered() {
        return registry_.Of<T>(components_);
    }
    // The first live object with that name (active or not), in creation order.
    GameObject* Find(std::string_view name) const;
    std::size_t ObjectCount() const;
    const std::vector<Component*>& Components() const { return components_; }

    // ---- scenes ---------------------------------------------------------------------------
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(std::string path, SceneBuilder build);
    bool HasScene(std::string_view path) const;
    // Replaces the current scene at the end of this frame (objects kept across scenes stay).
    void LoadScene(std::string_view path);
    // Replaces the current scene now; for start-up and tests, never from inside a frame.
    void LoadSceneNow(std::string_view path);
    const std::string& ActiveScene() const { return activeScene_; }
    bool IsSceneLoadPending() const { return !pendingScene_.empty(); }

    // ---- frame ----------------------------------------------------------------------------
    // Runs one frame of `unscaledSeconds` (input must already be in input()).
    void Frame(double unscaledSeconds);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    InputState& input() { return input_; }
    RoutineRunner& routines() { return routines_; }
    TweenRunner& tweens() { return *tweens_; }
    TriggerWorld& triggers() { return *triggers_; }
    PointerDispatch& pointer() { return *pointer_; }
    void SetDrawer(FrameDrawer* drawer) { drawer_ = drawer; }

    // ---- services -------------------------------------------------------------------------
    SettingsStore& settings();
    const std::filesystem::path& DataDir() const { return dataDir_; }
    AudioDevice& audio();
    void SetAudioDevice(AudioDevice* device) { audio_ = device; }
    AppServices& app();
    void SetAppServices(AppServices* services) { app_ = services; }
    // The leaderboard's service; its completions are delivered after each frame.
    GamesService& games();
    void SetGamesService(GamesService* service) { games_ = service; }
    // The advertising network; its notifications are delivered after each frame. Setting one
    // attaches it to this engine (it may draw its ads as UI objects here).
    AdClient& ads();
    void SetAdClient(AdClient* client);
    // Records or replays what comes in from outside (see OutsideTap); null: nothing taps.
    void SetOutsideTap(OutsideTap* tap) { outsideTap_ = tap; }
    OutsideTap* outsideTap() const { return outsideTap_; }
    bool InFrame() const { return inFrame_; }

    // ---- trace ----------------------------------------------------------------------------
    void SetTrace(Trace* trace) { trace_ = trace; }
    bool Tracing() const;
    // Writes one trace line stamped with this frame and game time (when tracing).
    void TraceEvent(std::string_view event, std::initializer_list<TraceField> fields = {});

private:
    friend class GameObject;
    void Register(GameObject& object, std::unique_ptr<GameObject> owned);
    void OnAttached(Component& component);
    void RunAwake(Component& component);
    void AwakeHierarchy(GameObject& object);
    void DetachNow(GameObject& object);
    void RunStarts();
    void RunUpdates();
    void EndOfFrame();
    void FreeDetached();
    void BuildScene(const std::string& path);
    Component& CorrespondingComponent(const Component& original, GameObject& copy);

    template <class T>
    static constexpr char kStateKey = 0;  // one address per type: the registry's key
    using StatePtr = std::unique_ptr<void, void (*)(void*)>;
    struct StateEntry {
        const void* key;
        StatePtr object;
    };

    EngineOptions options_;
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    // First: every object gives its slot back when it goes, and states outlive the scene.
    ObjectSlots slots_;
    std::vector<StateEntry> states_;

    Time time_;
    Random random_;
    InputState input_;
    RoutineRunner routines_;
    std::unique_ptr<TweenRunner> tweens_;
    std::unique_ptr<TriggerWorld> triggers_;
    std::unique_ptr<PointerDispatch> pointer_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AudioDevice> ownedAudio_;
    AudioDevice* audio_ = nullptr;
    std::unique_ptr<AppServices> ownedApp_;
    AppServices* app_ = nullptr;
    std::unique_ptr<GamesService> ownedGames_;
    GamesService* games_ = nullptr;
    std::unique_ptr<AdClient> ownedAds_;
    AdClient* ads_ = nullptr;
    Trace* trace_ = nullptr;
    FrameDrawer* drawer_ = nullptr;
    OutsideTap* outsideTap_ = nullptr;

    std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; null once detached
    std::vector<Component*> components_;               // creation order; null once detached
    ComponentRegistry registry_;                        // the same, by type
    std::uint64_t attached_ = 0;                        // components attached so far
    std::vector<std::unique_ptr<GameObject>> detached_; // freed at the end of the frame
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> pendingAwake_;
    bool buildingScene_ = false;
    bool inFrame_ = false;

    std::vector<std::pair<std::string, SceneBuilder>> scenes_;
    std::string activeScene_;
    std::string pendingScene_;
};
