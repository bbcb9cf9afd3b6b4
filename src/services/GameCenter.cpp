#include "services/GameCenter.h"

#include <cstdint>
#include <string>

#include "platform/AppServices.h"
#include "platform/Engine.h"
#include "platform/GamesService.h"
#include "platform/SettingsStore.h"
#include "platform/Text.h"
#include "services/ServiceSettings.h"

namespace {
// Application identifiers are letters, digits, dots and underscores; anything else is
// escaped so the query stays one value.
std::string QueryValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.' || c == '_' ||
            c == '-' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}
}  // namespace

// Completions capture the engine, not the component: an answer that arrives after the scene
// has gone must still keep or clear the waiting score. The engine delivers them itself, so
// it is alive when they run.

std::string GameCenter::leaderboardId(Engine& engine) { return ServiceSettings::LeaderboardId(engine); }

void GameCenter::Awake() { engine().games().Activate(); }

void GameCenter::Start() {
    if (!engine().games().IsSignedIn()) Login();
}

void GameCenter::Login() {
    Engine* e = &engine();
    e->games().SignIn([e](bool success) { OnSignedIn(*e, success); });
}

void GameCenter::OnSignedIn(Engine& engine, bool success) {
    if (!success) return;
    const int waiting = engine.settings().GetInt(std::string(pref), 0);
    if (waiting >= 1) PostScoreIn(engine, waiting, true);
}

void GameCenter::PostScore(int score, bool repost) { PostScoreIn(engine(), score, repost); }

void GameCenter::PostScoreIn(Engine& engine, int score, bool repost) {
    GamesService& games = engine.games();
    if (!games.IsSignedIn()) {
        // No sign-in from here: the score waits for the next one.
        Save(engine, score);
        return;
    }
    if (engine.Tracing()) engine.TraceEvent("post", {{"score", score}, {"repost", repost}});
    Engine* e = &engine;
    games.ReportScore(static_cast<std::int64_t>(score), leaderboardId(engine),
                      [e, score, repost](bool success) { OnReported(*e, score, repost, success); });
}

void GameCenter::OnReported(Engine& engine, int score, bool repost, bool success) {
    if (success) {
        // A post that failed while this re-post was in flight may have stored a higher score:
        // that one still waits.
        const std::string key(pref);
        if (repost && engine.settings().GetInt(key, 0) == score) engine.settings().DeleteKey(key);
        return;
    }
    // A failed re-post leaves the stored value for the next sign-in.
    if (!repost) Save(engine, score);
}

void GameCenter::Save(Engine& engine, int score) {
    SettingsStore& store = engine.settings();
    const std::string key(pref);
    if (store.GetInt(key, 0) < score) store.SetInt(key, score);
}

void GameCenter::ShowLeaderboard() {
    GamesService& games = engine().games();
    if (games.IsSignedIn())
        games.ShowLeaderboard(leaderboardId(engine()));
    else
        Login();  // the player asks again once signed in
}

void GameCenter::RateGame() {
    AppServices& app = engine().app();
    if (!app.OpenURL(ServiceSettings::StoreUrl(engine()) + std::string(kStorePath) + "?id=" +
                     QueryValue(app.ApplicationIdentifier())))
        ShowNotice();
}

void GameCenter::Update() {
    // The opener answers later: a browser that failed to start shows here, a frame or more on.
    if (engine().app().TakeFailedLinks() > 0) ShowNotice();
    if (noticeUntil_ >= 0.0 && engine().time().realtimePrecise() >= noticeUntil_) {
        noticeUntil_ = -1.0;
        if (Text* line = notice.Get()) line->enabled = false;
    }
}

void GameCenter::ShowNotice() {
    noticeUntil_ = engine().time().realtimePrecise() + kNoticeSeconds;
    if (Text* line = notice.Get()) {
        line->SetText(std::string(kLinkNotice));
        line->enabled = true;
    }
}
