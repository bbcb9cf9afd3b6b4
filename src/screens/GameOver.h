#pragma once
// The caption that ends a game: it slams in, stays two seconds, and leads back to the menu.
#include <memory>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Types.h"

class AudioSource;
class PlayScene;
class Text;

class GameOver : public Component {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<GameOver>(*this); }

    // Set in the scene.
    Ref<PlayScene> playScene;
    // Taken from this object at start.
    Ref<AudioSource> audio;
    Ref<Text> text;
    // The caption's resting size.
    Vector3 scale{1.0f};

    void Start() override;

    void Show();
    // The game-over sequence starts this routine directly.
    Routine CrtShow();
    // Completion of the caption's scale tween.
    void OneDone();
    Routine WaitAndHide();
};
