#pragma once
// A short line at the bottom of the screen that says what a key just did ("Sound 70%",
// "Screenshot saved"); it stays a moment and goes, counting real time so it also shows
// while the game is paused.
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Handle.h"

class Engine;
class Text;

class Notice : public Component {
public:
    static constexpr double kSeconds = 1.5;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Notice>(*this); }

    // Set in the scene: the label it shows.
    Ref<Text> text;

    void Start() override;
    void Update() override;
    void Show(std::string words);
    // The scene's notice, if it has one.
    static Notice* Of(Engine& engine);

private:
    double until_ = -1.0;
};
