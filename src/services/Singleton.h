#pragma once
// The base of the services that exist once for the whole run (SFX, Admob): the first one a
// scene brings is adopted and kept across scene loads, later ones are duplicates, and
// Instance makes one on demand when no scene holds any.
//
// T derives from Singleton<T> and names itself for the log and the object's name:
//     class SFX : public Singleton<SFX> { public: static constexpr std::string_view kTypeName = "SFX"; ... };
//
// The state is per type and per engine (the run is the engine's life): a fresh engine is a
// fresh run.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"

template <class T>
class Singleton : public Component {
public:
    // The live instance, adopted from the loaded scenes or created; null once the live
    // instance has been destroyed (the application is shutting down).
    static T* Instance(Engine& engine) {
        Shared& shared = engine.State<Shared>();
        auto& [_instance, _lock, applicationIsQuitting] = shared;
        // Checked before the lock: once quitting, nothing is created again.
        if (applicationIsQuitting) {
            Log::Warning("[Singleton] Instance '" + std::string(T::kTypeName) +
                         "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(_lock);
        if (T* live = _instance.Get()) return live;

        const std::vector<T*> found = engine.FindObjectsOfType<T>();
        _instance = found.empty() ? Ref<T>() : Ref<T>(found.front());
        if (found.size() > 1) {
            Log::Error(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopening the scene might fix it.");
            return _instance.Get();
        }
        if (_instance == nullptr) {
            GameObject& object = engine.CreateObject("");
            // Adding it runs its creation-time step, which adopts it (unless a scene is
            // being built, in which case it is adopted when that step runs later).
            T& created = object.AddComponent<T>();
            _instance = Ref<T>(&created);
            object.SetName("(singleton) " + std::string(T::kTypeName));
            engine.DontDestroyOnLoad(object);
            Log::Info("[Singleton] An instance of " + std::string(T::kTypeName) + " is needed in the scene, so '" +
                      object.name() + "' was created with KeepAcrossScenes.");
        } else {
            Log::Info("[Singleton] Using instance already created: " + _instance->gameObject().name());
        }
        return _instance.Get();
    }

    // Creation-time step: adopt this component, or mark it as a duplicate.
    void Awake() override {
        Ref<T>& _instance = engine().template State<Shared>()._instance;
        T* self = static_cast<T*>(this);
        T* live = _instance.Get();
        if (live == nullptr || live == self) {
            _instance = Ref<T>(self);
            gameObject().SetName("(singleton) " + std::string(T::kTypeName));
            engine().DontDestroyOnLoad(gameObject());
            return;
        }
        duplicated = true;
        if (!IsReInit()) engine().DestroyImmediate(gameObject());
    }

    // Destruction hook: losing the live instance means the application is quitting.
    void OnDestroy() override {
        if (!duplicated) engine().template State<Shared>().applicationIsQuitting = true;
    }

protected:
    // Whether a duplicate survives its creation (until its own start step removes it).
    virtual bool IsReInit() { return false; }

    // True on a component created while another instance of T was live.
    bool duplicated = false;

private:
    // Kept in the engine, one per type.
    struct Shared {
        Ref<T> _instance;
        std::mutex _lock;
        bool applicationIsQuitting = false;
    };
};
