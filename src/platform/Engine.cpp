/*
 * Runs the life of objects and components around one frame loop. Attached components join
 * creation-ordered lists and get Awake at once or when the build in progress ends, then Start,
 * then Update while active. Removal has two steps: DetachNow ends the callbacks and nulls the list
 * entries, and FreeDetached releases the memory and closes the gaps at the end of the frame. That
 * split lets the index loops carry on while callbacks create and destroy objects. Plain destroys
 * and scene loads are requests that EndOfFrame carries out.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <typeinfo>
#include <unistd.h>

#include "platform/AdClient.h"
#include "platform/AppServices.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/OfflineAdClient.h"
#include "platform/OfflineAppServices.h"
#include "platform/OfflineGamesService.h"
#include "platform/PointerDispatch.h"
#include "platform/SettingsStore.h"
#include "platform/Trace.h"
#include "platform/TriggerWorld.h"
#include "platform/TweenRunner.h"

namespace {
// The process id keeps processes apart and the counter keeps engines within one process apart: the
// second such folder of process 4242 ends in 4242-1.
std::filesystem::path MakePrivateDataDir() {
    static std::atomic<int> counter{0};
    std::error_code ec;
    auto dir = std::filesystem::temp_directory_path(ec) /
               ("shunt-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir, ec);
    return dir;
}
}  // namespace

// The seed is read from options_, not from the parameter, which has been moved from by then; this
// relies on options_ being declared before random_.
Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      random_(options_.seed),
      tweens_(std::make_unique<TweenRunner>()),
      triggers_(std::make_unique<TriggerWorld>()),
      pointer_(std::make_unique<PointerDispatch>()) {
    // Only a folder made here is deleted by the destructor; one named by the caller is left in
    // place.
    if (options_.dataDir.empty()) {
        dataDir_ = MakePrivateDataDir();
        ownsDataDir_ = true;
    } else {
        dataDir_ = options_.dataDir;
    }
    // These are starting capacities, not limits.
    objects_.reserve(512);
    components_.reserve(1024);
    detached_.reserve(128);
    destroyQueue_.reserve(128);
    // A game makes its states on first use, some mid-game: room for all of them up front.
    states_.reserve(32);
}

Engine::~Engine() {
    // Tear down the way a shutdown would, every component getting OnDestroy: the scene first,
    // as a scene load would unload it, then what outlives scenes (the services), which the
    // scene's components may still reach while they go.
    for (const bool kept : {false, true})
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (objects_[i] && !objects_[i]->detached_ && objects_[i]->transform().parent() == nullptr &&
                objects_[i]->keepAcrossScenes_ == kept)
                DetachNow(*objects_[i]);
    // Takes whatever the two passes over the roots left behind, such as an object that an
    // OnDestroy unparented after its turn.
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (objects_[i] && !objects_[i]->detached_) DetachNow(*objects_[i]);
    routines_.StopEverything();
    if (ads_) ads_->Attach(nullptr);
    detached_.clear();
    objects_.clear();
    while (!states_.empty()) {
        // Out of the list before it goes, so its end may still reach the engine.
        StateEntry last = std::move(states_.back());
        states_.pop_back();
    }
    if (ownsDataDir_) {
        // The settings store goes before the folder it works in is deleted.
        settings_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

// ---- objects ------------------------------------------------------------------------------

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& object = *owned;
    Register(object, std::move(owned));
    if (parent) object.transform().SetParent(&parent->transform(), false);
    return object;
}

void Engine::Register(GameObject& object, std::unique_ptr<GameObject> owned) {
    (void)object;
    objects_.push_back(std::move(owned));
}

// The component is in the lists before its Awake runs, so that Awake can already find it by type.
// During a build it is only queued; on an inactive object it stays unawoken until AwakeHierarchy
// reaches it. Creation indices start at 1.
void Engine::OnAttached(Component& component) {
    component.creationIndex_ = ++attached_;
    components_.push_back(&component);
    registry_.Added(component);
    if (buildingScene_) {
        pendingAwake_.push_back(&component);
    } else if (component.gameObject().activeInHierarchy()) {
        RunAwake(component);
    }
}

void Engine::RunAwake(Component& component) {
    if (component.awoken_ || component.destroyed_) return;
    // Set before the call, so an Awake that leads back here for the same component does not run
    // twice.
    component.awoken_ = true;
    component.Awake();
}

void Engine::AwakeHierarchy(GameObject& object) {
    if (buildingScene_ || object.detached_ || !object.activeInHierarchy()) return;
    // By index with the size read anew each round, because an Awake may attach further components
    // to this object. It may also destroy the object, hence the check in the loop.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        if (object.detached_) return;
        RunAwake(*object.components_[i]);
    }
    // Copy: an Awake may reparent or create children.
    const PoolVector<Transform*> children = object.transform().children();
    // A child destroyed by an earlier Awake is still valid memory, since detached objects are
    // freed only at the end of the frame; the call returns at once for it.
    for (Transform* child : children) AwakeHierarchy(child->gameObject());
}

namespace {
// Links an original's address to its copy's. For a component, toId is the id of the object that
// holds the copy, as handles are re-pointed by object id plus address.
struct CopyPair {
    const void* from;
    void* to;
    ObjectId toId;
};

// Copies objects and local poses only, parents before children; components follow once every
// object exists. With A holding B and D, and B holding C, the pairs come out as A, B, C, D.
GameObject& CopyHierarchy(Engine& engine, const GameObject& original, GameObject* parent,
                          PoolVector<CopyPair>& map, PoolVector<std::pair<const GameObject*, GameObject*>>& objects) {
    GameObject& copy = engine.CreateObject(original.name());
    copy.SetTag(original.tag());
    if (parent) copy.transform().SetParent(&parent->transform(), false);
    copy.transform().SetLocalPosition(original.transform().localPosition());
    copy.transform().SetLocalRotation(original.transform().localRotation());
    copy.transform().SetLocalScale(original.transform().localScale());
    map.push_back({&original, &copy, copy.Id()});
    objects.emplace_back(&original, &copy);
    for (Transform* child : original.transform().children())
        CopyHierarchy(engine, child->gameObject(), &copy, map, objects);
    return copy;
}
}  // namespace

GameObject& Engine::Instantiate(const GameObject& original, Vector3 position, glm::quat rotation,
                                GameObject* parent) {
    // The copy is complete at this point and, outside a build, its Awakes have run. The parent is
    // set before the pose because position and rotation are in world terms.
    GameObject& copy = Instantiate(original);
    if (parent) copy.transform().SetParent(&parent->transform(), false);
    copy.transform().SetPosition(position);
    copy.transform().SetRotation(rotation);
    return copy;
}

// Works in passes: objects, components, handles, active flags, then Awake. Each pass needs the one
// before it complete, and buildingScene_ holds back Awake until the end.
GameObject& Engine::Instantiate(const GameObject& original) {
    PoolVector<CopyPair> map;
    PoolVector<std::pair<const GameObject*, GameObject*>> objects;
    // Build the whole copy before any Awake runs, with the copies inactive meanwhile.
    const bool wasBuilding = buildingScene_;
    buildingScene_ = true;
    // Marks where this copy's entries begin in the queue, which is not empty when an Awake run by
    // BuildScene instantiates something. With 10 entries queued and 3 components copied, the queue
    // grows to 13 and is cut back to 10, so BuildScene's walk goes on undisturbed.
    const std::size_t awakeMark = pendingAwake_.size();
    GameObject& root = CopyHierarchy(*this, original, nullptr, map, objects);
    root.SetName(original.name() + "(Clone)");
    // A copy without a parent keeps the original's world pose.
    root.transform().SetPosition(original.transform().position());
    root.transform().SetRotation(original.transform().rotation());
    {
        // Opened before the first Clone and read after the last one, so a handle may point at a
        // component that is copied later than the one holding it.
        RefRemapScope scope;
        for (auto& [from, to] : objects) {
            for (const auto& c : from->components()) {
                std::unique_ptr<Component> clone = c->Clone();
                // A null clone is skipped after the error is logged; a clone of another type is
                // logged but still attached.
                if (!clone || typeid(*clone) != typeid(*c)) {
                    Log::Error(std::string("Instantiate: ") + typeid(*c).name() +
                               " does not copy itself as its own type (missing Clone override)");
                    if (!clone) continue;
                }
                map.push_back({c.get(), clone.get(), to->Id()});
                to->Attach(std::move(clone));
            }
        }
        // A handle to something inside the copied hierarchy matches a pair and moves to the copy.
        // One to an object outside matches nothing and keeps its target.
        for (RefBase* ref : scope.Recorded()) {
            for (const CopyPair& p : map)
                if (p.from == ref->BaseTarget()) {
                    ref->Repoint(p.toId, p.to);
                    break;
                }
        }
    }
    // The flags must be in place before AwakeHierarchy, which passes over inactive objects: the
    // copy of an inactive original gets no Awake here.
    for (auto& [from, to] : objects) to->active_ = from->active_;
    buildingScene_ = wasBuilding;
    // Inside a scene build the entries stay queued instead, and BuildScene wakes them with the
    // rest of the scene.
    if (!wasBuilding) {
        pendingAwake_.resize(awakeMark);
        AwakeHierarchy(root);
    }
    return root;
}

// Pairs by position: the third component of the original gives the third of the copy. at() throws
// if the copy has no such place.
Component& Engine::CorrespondingComponent(const Component& original, GameObject& copy) {
    // The component sits on the copied root, at the same place in its list.
    const auto& comps = original.gameObject().components();
    std::size_t index = 0;
    for (; index < comps.size(); ++index)
        if (comps[index].get() == &original) break;
    return *copy.components_.at(index);
}

// With a delay, the earliest deadline wins: at time 10, delays of 5, 2 and 8 give 15, then 12, and
// 12 stays. Without one the object is queued once, guarded by destroying_, and stays live until
// EndOfFrame.
void Engine::Destroy(GameObject& object, float delay) {
    if (object.detached_) return;
    if (delay > 0.0f) {
        const double at = time_.timePrecise() + static_cast<double>(delay);
        if (object.destroyAt_ < 0.0 || at < object.destroyAt_) object.destroyAt_ = at;
        return;
    }
    if (object.destroying_) return;
    object.destroying_ = true;
    destroyQueue_.push_back(&object);
}

void Engine::DestroyImmediate(GameObject& object) {
    if (object.detached_) return;
    DetachNow(object);
}

// Both flags are set before any callback, so an OnDestroy that destroys its own object again
// returns at once. A component that never had Awake gets no OnDestroy.
void Engine::DetachNow(GameObject& object) {
    if (object.detached_) return;
    object.detached_ = true;
    object.destroying_ = true;
    for (auto& c : object.components_) {
        if (c->destroyed_) continue;
        c->destroyed_ = true;
        routines_.StopAll(c.get());
        if (c->awoken_) c->OnDestroy();
        c->EndBindings();
    }
    // A copy, since an OnDestroy further down may change the child list.
    const PoolVector<Transform*> children = object.transform().children();
    for (Transform* child : children) DetachNow(child->gameObject());
    // Only the top of a destroyed tree is unlinked, from a parent that lives on; objects below it
    // keep their links to detached parents.
    if (Transform* p = object.transform().parent(); p && !p->gameObject().detached_) {
        object.transform().SetParent(nullptr, false);
    }
    // Entries are nulled rather than erased, because RunStarts, RunUpdates or BuildScene may be
    // walking these lists by index right now.
    for (auto& c : components_)
        if (c && &c->gameObject() == &object) c = nullptr;
    for (auto& c : pendingAwake_)
        if (c && &c->gameObject() == &object) c = nullptr;
    slots_.Release(object.id_);
    for (auto& o : objects_)
        if (o.get() == &object) {
            // Ownership moves to detached_, so references held by code still running remain valid
            // until FreeDetached.
            detached_.push_back(std::move(o));
            break;
        }
}

// The flag goes on the root, where BuildScene looks for it, so naming a child keeps its whole
// tree.
void Engine::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->transform().parent()) root = &root->transform().parent()->gameObject();
    root->keepAcrossScenes_ = true;
}

GameObject* Engine::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o && !o->detached_ && o->name() == name) return o.get();
    return nullptr;
}

std::size_t Engine::ObjectCount() const {
    std::size_t n = 0;
    for (const auto& o : objects_)
        if (o && !o->detached_) ++n;
    return n;
}

// ---- scenes -------------------------------------------------------------------------------

void Engine::RegisterScene(std::string path, SceneBuilder build) {
    // Registering a path again replaces its builder.
    for (auto& s : scenes_)
        if (s.first == path) {
            s.second = std::move(build);
            return;
        }
    scenes_.emplace_back(std::move(path), std::move(build));
}

bool Engine::HasScene(std::string_view path) const {
    return std::any_of(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.first == path; });
}

void Engine::LoadScene(std::string_view path) {
    if (!HasScene(path)) {
        Log::Error("Scene '" + std::string(path) + "' couldn't be loaded: it is not registered");
        return;
    }
    // Just a request: the last valid call before the end of the frame wins, and an unknown path
    // leaves an earlier request standing.
    pendingScene_.assign(path);
}

void Engine::LoadSceneNow(std::string_view path) {
    if (!HasScene(path)) {
        Log::Error("Scene '" + std::string(path) + "' couldn't be loaded: it is not registered");
        return;
    }
    // The old scene's objects are detached here, but their memory is released by the next frame's
    // EndOfFrame.
    BuildScene(std::string(path));
}

void Engine::BuildScene(const std::string& path) {
    // The old scene goes first, except what is kept across scene loads.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (o && !o->detached_ && !o->keepAcrossScenes_ && o->transform().parent() == nullptr) DetachNow(*o);
    }
    // The first pass took whole trees by their roots; this one takes objects that became loose
    // during it.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        if (!o || o->detached_ || o->keepAcrossScenes_) continue;
        // A child of a kept root stays with its root.
        const GameObject* root = o;
        while (root->transform().parent()) root = &root->transform().parent()->gameObject();
        if (!root->keepAcrossScenes_) DetachNow(*o);
    }
    destroyQueue_.clear();
    activeScene_ = path;
    // A copy of the builder runs, so it may register scenes itself without the growing list moving
    // the function under it.
    SceneBuilder build;
    for (auto& s : scenes_)
        if (s.first == path) build = s.second;
    buildingScene_ = true;
    pendingAwake_.clear();
    build(*this);
    buildingScene_ = false;
    // Awake in creation order, once the whole scene exists.
    for (std::size_t i = 0; i < pendingAwake_.size(); ++i) {
        Component* c = pendingAwake_[i];
        if (c && !c->destroyed_ && c->gameObject().activeInHierarchy()) RunAwake(*c);
    }
    pendingAwake_.clear();
    if (Tracing()) TraceEvent("scene", {{"path", path}});
}

// ---- frame --------------------------------------------------------------------------------

void Engine::Frame(double unscaledSeconds) {
    // Stays true through the service deliveries at the end, so InFrame() holds in their callbacks
    // too.
    inFrame_ = true;
    time_.Advance(unscaledSeconds);
    const std::int64_t frame = time_.frameCount();
    routines_.SetClock(frame, FramePhase::Early, time_.timePrecise());
    RunStarts();
    triggers_->Step(*this);
    pointer_->Dispatch(*this);
    RunUpdates();
    tweens_->Step(*this, time_.deltaTime());
    routines_.SetClock(frame, FramePhase::Routines, time_.timePrecise());
    routines_.ResumeRoutineStep();
    routines_.SetClock(frame, FramePhase::Draw, time_.timePrecise());
    if (drawer_) drawer_->Draw(*this);
    routines_.SetClock(frame, FramePhase::EndOfFrame, time_.timePrecise());
    routines_.ResumeEndOfFrame();
    routines_.SetClock(frame, FramePhase::Late, time_.timePrecise());
    EndOfFrame();
    // Service answers come between frames, never inside the request's own frame.
    games().DeliverDue(frame, outsideTap_);
    ads().DeliverDue(frame, time_.realtimePrecise(), outsideTap_);
    inFrame_ = false;
}

// The size is read anew each round, so a component attached and awoken by a Start gets its own
// Start in the same pass. An inactive one is passed over and tried again next frame.
void Engine::RunStarts() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (!c || c->started_ || !c->awoken_ || c->destroyed_) continue;
        if (!c->gameObject().activeInHierarchy()) continue;
        c->started_ = true;
        c->Start();
    }
}

void Engine::RunUpdates() {
    // The count is fixed first: components attached during an Update wait for the next frame,
    // where Start comes before their first Update. The list cannot shrink meanwhile, as only
    // FreeDetached erases entries.
    const std::size_t n = components_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (!c || !c->started_ || c->destroyed_) continue;
        if (!c->gameObject().activeInHierarchy()) continue;
        c->Update();
    }
}

// Timed destroys join the queue first, then the queue is emptied, then the scene changes, so one
// FreeDetached releases all of it. The epsilon keeps a deadline missed by a rounding error from
// slipping to the next frame.
void Engine::EndOfFrame() {
    const double now = time_.timePrecise();
    for (auto& o : objects_)
        if (o && !o->detached_ && o->destroyAt_ >= 0.0 && now + kTimeEpsilon >= o->destroyAt_ && !o->destroying_) {
            o->destroying_ = true;
            destroyQueue_.push_back(o.get());
        }
    // OnDestroy may destroy more; keep going until the queue is empty.
    for (std::size_t i = 0; i < destroyQueue_.size(); ++i) DetachNow(*destroyQueue_[i]);
    // The queue holds plain pointers, so they are dropped before FreeDetached releases the
    // objects.
    destroyQueue_.clear();
    if (!pendingScene_.empty()) {
        // The request is taken out before the build, so a LoadScene called from the new scene's
        // Awake stays pending for the next frame.
        std::string path = std::move(pendingScene_);
        pendingScene_.clear();
        BuildScene(path);
    }
    FreeDetached();
    routines_.Compact();
    tweens_->Compact();
}

void Engine::FreeDetached() {
    if (!detached_.empty()) registry_.Compact();  // before the destroyed components go
    detached_.clear();
    // Closing the gaps shifts indices, which is fine here because the frame's walks are over.
    // std::remove keeps the creation order.
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
}

// ---- services -----------------------------------------------------------------------------

SettingsStore& Engine::settings() {
    if (!settings_) settings_ = std::make_unique<SettingsStore>(dataDir_);
    return *settings_;
}

// A device that was set wins; otherwise a silent one is made on first use and kept. app, games and
// ads follow the same pattern.
AudioDevice& Engine::audio() {
    if (audio_) return *audio_;
    if (!ownedAudio_) ownedAudio_ = std::make_unique<SilentAudio>();
    return *ownedAudio_;
}

AppServices& Engine::app() {
    if (app_) return *app_;
    if (!ownedApp_) ownedApp_ = std::make_unique<OfflineAppServices>();
    return *ownedApp_;
}

GamesService& Engine::games() {
    if (games_) return *games_;
    if (!ownedGames_) ownedGames_ = std::make_unique<OfflineGamesService>();
    return *ownedGames_;
}

AdClient& Engine::ads() {
    if (ads_) return *ads_;
    if (!ownedAds_) ownedAds_ = std::make_unique<OfflineAdClient>();
    return *ownedAds_;
}

void Engine::SetAdClient(AdClient* client) {
    // The old client is released before the new one is attached; setting the same client again
    // skips the release.
    if (ads_ && ads_ != client) ads_->Attach(nullptr);
    ads_ = client;
    if (ads_) ads_->Attach(this);
}

bool Engine::Tracing() const { return trace_ != nullptr && trace_->IsOpen(); }

void Engine::TraceEvent(std::string_view event, std::initializer_list<TraceField> fields) {
    if (!Tracing()) return;
    trace_->Write(time_.frameCount(), time_.timePrecise(), event, fields);
}
