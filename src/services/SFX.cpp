#include "services/SFX.h"

#include "platform/GameObject.h"
#include "services/Tutorial.h"

void SFX::Awake() {
    Singleton<SFX>::Awake();
    // A duplicate has just been removed with its object; nothing more to set up.
    if (duplicated) return;
    // Every SFX needs its audio source, also the one Instance makes on an empty object.
    if (gameObject().GetComponent<AudioSource>() == nullptr) gameObject().AddComponent<AudioSource>();
}

void SFX::Start() { audio = Ref<AudioSource>(gameObject().GetComponent<AudioSource>()); }

void SFX::Move() { PlayInGame(sfxMove); }
void SFX::Pop() { PlayInGame(sfxPop); }
void SFX::Score() { PlayInGame(sfxScore); }
void SFX::One() { Play(sfxOne); }
void SFX::Two() { Play(sfxTwo); }
void SFX::Three() { Play(sfxThree); }
void SFX::Go() { Play(sfxGo); }
void SFX::GameOver() { Play(sfxGameOver); }
void SFX::Explosion() { PlayInGame(sfxExplosion); }
void SFX::Alert() { PlayInGame(sfxAlert); }

void SFX::Load() {
    const std::shared_ptr<AudioClip>* clips[] = {&sfxMove, &sfxScore,   &sfxPop,      &sfxOne,       &sfxTwo,
                                                 &sfxThree, &sfxGo,     &sfxGameOver, &sfxExplosion, &sfxAlert};
    // An empty field (a bare SFX made on demand) is skipped; the rest still load.
    for (const auto* clip : clips)
        if (*clip) (*clip)->LoadAudioData(engine());
}

void SFX::PlayInGame(const std::shared_ptr<AudioClip>& clip) {
    // The menu's demonstration plays the board silently; the countdown and game-over clips
    // never play there anyway.
    if (!Tutorial::isTuto(engine())) Play(clip);
}

void SFX::Play(const std::shared_ptr<AudioClip>& clip) {
    // Before Start the source is not taken yet; the one on the object plays just as well.
    AudioSource* source = audio.Get();
    if (source == nullptr) source = gameObject().GetComponent<AudioSource>();
    if (source == nullptr) return;
    source->clip = clip;
    source->Play();
}
