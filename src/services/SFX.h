#pragma once
// The game's short sound effects, all through one audio source: a new effect cuts the one
// that is playing. Effects that belong to play are silent during the menu's tutorial.
#include <memory>
#include <string_view>

#include "platform/AudioClip.h"
#include "platform/AudioSource.h"
#include "services/Singleton.h"

class SFX : public Singleton<SFX> {
public:
    static constexpr std::string_view kTypeName = "SFX";

    std::unique_ptr<Component> Clone() const override { return std::make_unique<SFX>(*this); }

    // Set in the scene.
    std::shared_ptr<AudioClip> sfxMove;
    std::shared_ptr<AudioClip> sfxScore;
    std::shared_ptr<AudioClip> sfxPop;
    std::shared_ptr<AudioClip> sfxOne;
    std::shared_ptr<AudioClip> sfxTwo;
    std::shared_ptr<AudioClip> sfxThree;
    std::shared_ptr<AudioClip> sfxGo;
    std::shared_ptr<AudioClip> sfxGameOver;
    std::shared_ptr<AudioClip> sfxExplosion;
    std::shared_ptr<AudioClip> sfxAlert;
    // The audio source on this object, taken at start.
    Ref<AudioSource> audio;

    void Awake() override;
    void Start() override;

    void Move();
    void Pop();
    void Score();
    void One();
    void Two();
    void Three();
    void Go();
    void GameOver();
    void Explosion();
    void Alert();
    // Has every clip's samples ready before its first play.
    void Load();

private:
    void Play(const std::shared_ptr<AudioClip>& clip);
    // Play, except during the menu's demonstration.
    void PlayInGame(const std::shared_ptr<AudioClip>& clip);
};
