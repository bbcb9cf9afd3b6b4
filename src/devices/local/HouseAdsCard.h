#pragma once
// A full-screen house ad over the game: the interstitial's card (its close button comes up
// after two seconds) or the rewarded "video" (an animated card with a progress bar, watched
// to its end or closed early). It counts real time, so it runs while the game is paused.
// Closed by its button (mouse or touch), Enter or Escape, once the button is up.
#include <memory>
#include <vector>

#include "platform/Time.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/GameObject.h"

class Engine;
class Text;

class HouseAdsCard : public Component {
public:
    enum class Kind { Interstitial, Video };
    static constexpr int kOrder = 1000;  // above everything the game draws

    std::unique_ptr<Component> Clone() const override { return std::make_unique<HouseAdsCard>(*this); }

    // A new card, kept across scene loads; the caller destroys it when it closes.
    static HouseAdsCard& Build(Engine& engine, Kind kind, double closeAfter, double length);

    Kind kind = Kind::Interstitial;
    double closeAfter = 0.0;  // real seconds until the close button comes up
    double length = 0.0;      // real seconds of the video; 0 for the interstitial
    double elapsed = 0.0;

    // The close button was used (once).
    Event<> onClose;
    // The video ran to its end (once).
    Event<> onWatched;

    void Update() override;
    // The close button's click; ignored before the button is up and after the first close.
    void Close();
    bool CloseAvailable() const { return elapsed + kTimeEpsilon >= closeAfter; }
    bool Watched() const { return watched_; }

private:
    void Animate();

    Ref<GameObject> closeButton_;
    Ref<GameObject> progressFill_;
    Ref<Text> caption_;
    Ref<GameObject> title_;
    std::vector<Ref<GameObject>> blocks_;
    bool watched_ = false;
    bool closed_ = false;
};
