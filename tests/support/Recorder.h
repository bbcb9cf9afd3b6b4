#pragma once
// A component that writes its engine callbacks into a shared log, so tests can check order.
#include <memory>
#include <string>
#include <vector>

#include "platform/Collider.h"
#include "platform/Engine.h"

class Recorder : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::string label;
    bool logUpdates = true;
    int updates = 0;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Recorder>(*this); }
    void Awake() override { Note("awake"); }
    void Start() override { Note("start"); }
    void Update() override {
        ++updates;
        if (logUpdates) Note("update");
    }
    void OnTriggerEnter(Collider& other) override { Note("enter " + other.gameObject().name()); }
    void OnDestroy() override { Note("destroy"); }
    void Note(const std::string& what) {
        if (log) log->push_back(label + ":" + what);
    }
};

// Steps an engine at a fixed rate.
inline void StepFrames(Engine& engine, int frames, double step = 1.0 / 60.0) {
    for (int i = 0; i < frames; ++i) {
        engine.input().BeginFrame();
        engine.Frame(step);
    }
}
