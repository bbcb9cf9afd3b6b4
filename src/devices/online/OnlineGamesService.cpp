/*
 * Registers the player with an online leaderboard, posts scores together with the replay of their
 * game, and fetches the board to show. Calls from the game queue in calls_ and are completed
 * oldest first, while requests the service makes for itself are looked up in errands_ by request
 * id. TakeAnswers drives it all: it takes in the answers, sends what has waited, and then
 * completes the calls that are ready. A score that did not get through is kept as a replay file
 * and sent again after a successful sign-in. One the server has taken stays in checking_, and in
 * the settings, until there is a verdict. While replaying_ is set, no new request goes out.
 */
#include "devices/online/OnlineGamesService.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/DurableFile.h"
#include "platform/JsonLimits.h"
#include "platform/Log.h"
#include "platform/OutsideTap.h"
#include "platform/Quote.h"
#include "platform/SettingsStore.h"

namespace {
constexpr std::size_t kMaxUnsentBytes = 1024 * 1024;

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for input shorter
    // than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8) | static_cast<std::uint8_t>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over, and the output is padded to four characters. The single byte
    // "M" (0x4D) gives the six-bit groups 19 and 16, so "TQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                                (two ? static_cast<std::uint8_t>(bytes[i + 1]) << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += two ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A board name as one path segment.
std::string PathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Everything else is encoded byte by byte, so "a b/c" becomes "a%20b%2Fc". The '%' is
        // encoded too, so text that has been through here once must not go through again.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.' || c == '_' ||
            c == '-') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

// The steady clock is not moved when the system time is set, so the wait between status polls
// keeps its length. The value only means something compared with another one from here.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<nlohmann::json> JsonObject(const std::string& body) {
    std::optional<nlohmann::json> j = JsonLimits::Parse(body);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// What the server said was wrong, for a message: its "error" field, else the status.
std::string ServerSays(const OnlineAnswer& answer) {
    std::string says = "HTTP " + std::to_string(answer.status);
    if (const auto j = JsonObject(answer.body); j && j->contains("error") && (*j)["error"].is_string())
        says += ": " + Quote::Escaped((*j)["error"].get<std::string>());
    return says;
}

std::int64_t IntField(const nlohmann::json& j, const char* key, std::int64_t fallback) {
    // The key must be known to exist before the const operator[] below, which does not insert a
    // missing one. A number in quotes or with a fraction, such as "12" or 12.0, also gives the
    // fallback.
    if (!j.is_object() || !j.contains(key)) return fallback;
    const nlohmann::json& v = j[key];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return fallback;
}

std::optional<LeaderboardEntry> BoardEntry(const nlohmann::json& j, std::int64_t me) {
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) return std::nullopt;
    const std::int64_t score = IntField(j, "score", -1);
    if (score < 0) return std::nullopt;
    LeaderboardEntry entry;
    entry.name = OnlineGamesService::CleanName(j["name"].get<std::string>());
    entry.score = score;
    entry.rank = std::max<std::int64_t>(0, IntField(j, "rank", 0));
    // A player id of 0 means not registered, and then no entry is the player's own. An entry
    // without "player_id" counts as -1, which never equals a positive id.
    entry.own = me > 0 && IntField(j, "player_id", -1) == me;
    return entry;
}
}  // namespace

OnlineGamesService::OnlineGamesService(SettingsStore& settings, std::filesystem::path dataDir, LeaderboardUrl url,
                                       bool replaying, OnlineTiming timing)
    : settings_(settings), dataDir_(std::move(dataDir)), url_(std::move(url)), timing_(std::move(timing)),
      replaying_(replaying) {
    // Only reads the settings. The client is made by the first Send, so a service that sends
    // nothing never has one.
    LoadPending();
}

void OnlineGamesService::LoadPending() {
    const std::string text = settings_.GetString(kPendingKey, "");
    std::size_t at = 0;
    while (at < text.size() && checking_.size() < kPendingKept) {
        // The list looks like "17:4200,18:350", submission before score. The last item has no
        // comma behind it: find gives npos, min turns that into the text's length, and the loop
        // ends after it.
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = item.find(':');
        // There must be a digit or more on both sides of the colon, otherwise atoll would read a
        // missing number as 0. Forty characters leave room for two 19-digit numbers and their
        // colon.
        if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size() || item.size() > 40 ||
            !std::all_of(item.begin(), item.end(), [](char c) { return (c >= '0' && c <= '9') || c == ':'; }))
            continue;  // not ours: dropped when the list is next written
        const std::int64_t submission = std::atoll(item.c_str());
        const std::int64_t score = std::atoll(item.c_str() + colon + 1);
        if (submission > 0 && score >= 0) checking_.push_back(Checking{submission, score});
    }
}

void OnlineGamesService::SavePending() {
    // Playing back a recording leaves the stored list as it was.
    if (replaying_) return;
    std::string text;
    for (const Checking& c : checking_) {
        if (!text.empty()) text += ',';
        text += std::to_string(c.submission) + ":" + std::to_string(c.score);
    }
    // An empty list removes the key instead of storing "", and an unchanged one is not written
    // again.
    if (text.empty())
        settings_.DeleteKey(kPendingKey);
    else if (settings_.GetString(kPendingKey, "") != text)
        settings_.SetString(kPendingKey, text);
}

OnlineGamesService::~OnlineGamesService() {
    if (!client_) return;
    // The last game's score is usually on its way: the worker gets a few seconds to send it.
    // (The settings store has gone with the engine by now: nothing more can be kept.)
    client_->Stop();
    // Taken after Stop, so that answers which came in during the last wait are among them. They do
    // not pass through Answered any more: what matters of them is handled here.
    const std::vector<OnlineAnswer> late = client_->Take();
    // A run shorter than the retries still says once that the server was not there.
    for (const OnlineAnswer& answer : late) {
        if (!warned_ && (answer.status == 0 || answer.status >= 500)) Unreachable(answer, "a request");
        // A kept score that got through needs keeping no longer.
        if (const auto errand = errands_.find(answer.id);
            errand != errands_.end() && errand->second.kind == Errand::Kind::Resend && answer.status == 202) {
            std::error_code ec;
            std::filesystem::remove(errand->second.file, ec);
        }
    }
    std::size_t lost = 0;
    for (const Call& call : calls_) {
        if (call.kind != Call::Kind::Post || call.answer) continue;
        // A post that rides along on another request carries that request's id, so the 202 for it
        // counts here as well.
        const bool taken = call.sent && std::any_of(late.begin(), late.end(), [&](const OnlineAnswer& a) {
                               return a.id == call.requestId && a.status == 202;
                           });
        if (taken) continue;
        // Kept: the next run's sign-in sends it again.
        KeepUnsent(call.board, call.score, call.replay);
        // A post that was never sent, or that rides along on a kept score, has no replay of its
        // own. KeepUnsent wrote nothing for it, so it is not counted.
        if (!call.replay.empty()) ++lost;
    }
    if (lost > 0)
        Log::Info(std::to_string(lost) + " score" + (lost == 1 ? " was" : "s were") +
                  " still on the way to the online leaderboard when the game closed; kept for the next sign-in");
}

LeaderboardClient& OnlineGamesService::Client() {
    if (!client_) client_ = std::make_unique<LeaderboardClient>(url_, timing_);
    return *client_;
}

std::uint64_t OnlineGamesService::Send(std::string method, std::string path, std::string body, bool withToken) {
    OnlineRequest request;
    request.id = nextRequest_++;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = std::move(body);
    if (withToken) request.token = settings_.GetString(kTokenKey, "");
    // Copied before the request is moved away. The answer carries the same id, and callers store
    // it in a call or in errands_ to find their way back.
    const std::uint64_t id = request.id;
    Client().Send(std::move(request));
    return id;
}

void OnlineGamesService::SetReplaying(bool replaying) {
    replaying_ = replaying;
    if (replaying_) return;
    // Sign-ins and posts made during playback were only queued. They go out now, without waiting
    // for a later frame.
    for (Call& call : calls_)
        if (!call.sent) SendCall(call);
}

std::string OnlineGamesService::CleanName(std::string_view name) {
    // Whole characters only: control characters become spaces, bytes that are not UTF-8 go.
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The first byte tells the length: 0xC3 >> 5 is 6, so two bytes, while a stray
        // continuation byte such as 0xA9 fits no pattern and gives 0. The length is compared with
        // what is left before the following bytes are read.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= name.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        if (!ok) {
            // Only one byte is skipped, so a good character behind a broken one survives: 0xC3
            // followed by "A" leaves "A".
            ++i;
            continue;
        }
        // U+0080 to U+009F are control characters too, in UTF-8 0xC2 followed by 0x80 to 0x9F. The
        // second byte can be read, as the character has already been found complete.
        const bool control = c < 0x20 || c == 0x7f || (c == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0);
        characters.push_back(control ? std::string_view(" ") : name.substr(i, len));
        i += len;
    }
    auto blank = [](std::string_view ch) { return ch == " "; };
    while (!characters.empty() && blank(characters.front())) characters.erase(characters.begin());
    // The limit counts characters, not bytes. Cutting comes after the leading blanks are gone, so
    // they use up none of it, and before the trailing ones go, so a cut just behind a space leaves
    // no space at the end.
    if (characters.size() > kNameCharacters) characters.resize(kNameCharacters);
    while (!characters.empty() && blank(characters.back())) characters.pop_back();
    std::string out;
    for (std::string_view ch : characters) out.append(ch);
    return out;
}

std::string OnlineGamesService::PlayerName() const {
    // Cleaned on reading as well, since the settings may hold text that SetPlayerName never saw.
    // The result is not stored back.
    std::string name = CleanName(settings_.GetString(kNameKey, ""));
    return name.empty() ? std::string(kDefaultName) : name;
}

void OnlineGamesService::SetPlayerName(std::string name) {
    name = CleanName(name);
    if (name.empty() || name == PlayerName()) return;
    settings_.SetString(kNameKey, name);
    // Goes up when the name, the board or the list of scores being checked changes.
    ++revision_;
    if (replaying_ || settings_.GetString(kTokenKey, "").empty()) return;  // registering sends it
    const std::uint64_t id = Send("PATCH", "/v1/players/me", nlohmann::json{{"name", name}}.dump(), true);
    errands_[id] = Errand{Errand::Kind::Rename, 0, {}, 0, {}};
}

void OnlineGamesService::SignIn(Completion done) {
    Call call;
    call.kind = Call::Kind::SignIn;
    call.done = std::move(done);
    call.madeAt = lastFrame_ + 1;
    calls_.push_back(std::move(call));
    if (!replaying_) SendCall(calls_.back());
}

void OnlineGamesService::ReportScore(std::int64_t score, std::string_view leaderboardId, Completion done) {
    // Such a score never enters the queue: nothing is sent and no replay is kept for it.
    if (!signedIn_ || score < 0) {
        Complete(std::move(done), false);
        return;
    }
    board_ = std::string(leaderboardId);
    Call call;
    call.kind = Call::Kind::Post;
    call.done = std::move(done);
    call.score = score;
    call.board = board_;
    // lastFrame_ is the frame TakeAnswers last ran for, so this call belongs to the next one. With
    // lastFrame_ at 99 it is marked 100: TakeAnswers(100) still holds it back and TakeAnswers(101)
    // sends it.
    call.madeAt = lastFrame_ + 1;
    // Sent after this frame has been recorded: the replay must reach the game over.
    calls_.push_back(std::move(call));
}

void OnlineGamesService::ShowLeaderboard(std::string_view leaderboardId) {
    showRequested_ = true;
    board_ = std::string(leaderboardId);
    if (!replaying_) FetchBoard();
}

std::vector<LeaderboardEntry> OnlineGamesService::Top(std::size_t count) const {
    return std::vector<LeaderboardEntry>(top_.begin(), top_.begin() + static_cast<std::ptrdiff_t>(std::min(count, top_.size())));
}

void OnlineGamesService::SendCall(Call& call) {
    // Set before anything else, so that neither TakeAnswers nor SetReplaying picks the call up
    // twice. From here it gets either the id of a request or an answer made on the spot.
    call.sent = true;
    const std::string token = settings_.GetString(kTokenKey, "");
    // Answers the call without the server. TakeAnswers counts the ready calls after it has sent
    // the waiting ones, so a call answered here can be completed in the same frame.
    auto answerHere = [&call](int status, std::string error) {
        OnlineAnswer local;
        local.status = status;
        local.error = std::move(error);
        call.answer = std::move(local);
    };
    if (call.kind == Call::Kind::SignIn) {
        if (!token.empty()) {
            // Registered before: the token is checked by the first post that needs it.
            answerHere(200, {});
            return;
        }
        // One registration at a time: a sign-in asked for while one is out waits for its answer.
        for (const Call& other : calls_)
            if (&other != &call && other.kind == Call::Kind::SignIn && other.requestId != 0 && !other.answer) {
                call.requestId = other.requestId;
                return;
            }
        call.requestId = Send("POST", "/v1/players", nlohmann::json{{"name", PlayerName()}}.dump(), false);
        return;
    }
    if (token.empty()) {
        answerHere(0, "not registered with the online leaderboard");
        return;
    }
    // A re-post of a score whose kept replay is already going out again: its answer serves both.
    const auto key = std::make_pair(UnsentFolder(call.board).filename().string(), call.score);
    // The key holds the folder name and not the board, because ResendKept finds its scores by
    // folder and knows no other name for them.
    if (const auto out = resending_.find(key); out != resending_.end()) {
        call.requestId = out->second;
        return;
    }
    // The kept copy has had its turn already. Its status decides for this call too, 202 as a
    // success and anything else as a failure, and the score is not sent a second time.
    if (const auto done = resent_.find(key); done != resent_.end()) {
        answerHere(done->second, {});
        return;
    }
    // A file kept under this very board and score comes first. replaySource_ is asked only when
    // there is none.
    std::optional<std::string> replay = TakeUnsent(call.board, call.score);
    if (!replay && replaySource_) replay = replaySource_();
    if (!replay || replay->empty()) {
        answerHere(0, "no replay of the game to send with the score");
        Log::Warning("Score " + std::to_string(call.score) + " not posted online: no replay of its game to send");
        return;
    }
    // The call holds on to the replay until its answer is in: Answered, or the destructor if none
    // came, writes it to a file when the post did not get through.
    call.replay = std::move(*replay);
    const nlohmann::json body{{"score", call.score}, {"replay", Base64(call.replay)}};
    call.requestId = Send("POST", "/v1/leaderboards/" + PathSegment(call.board) + "/scores", body.dump(), true);
}

bool OnlineGamesService::Succeeded(const Call& call) const {
    if (!call.answer) return false;
    // 200 is the answer SendCall makes itself when there is a token, 201 is a new registration.
    // For a post, 202 only means that the server has taken the score, not that its check is over.
    if (call.kind == Call::Kind::SignIn) return call.answer->status == 200 || call.answer->status == 201;
    return call.answer->status == 202;
}

void OnlineGamesService::Unreachable(const OnlineAnswer& answer, const std::string& what) {
    const std::string why = answer.status == 0 ? answer.error : ServerSays(answer);
    // The first failure is a warning, the later ones are plain information, so a server that stays
    // away does not fill the log with warnings.
    if (warned_) {
        Log::Info("Online leaderboard " + url_.ToString() + ": " + what + " failed again (" + why + ")");
        return;
    }
    warned_ = true;
    Log::Warning("Online leaderboard " + url_.ToString() + " not reachable (" + why +
                 "); the game goes on, its scores wait for a later sign-in");
}

void OnlineGamesService::Answered(Call& call, const OnlineAnswer& answer) {
    call.answer = answer;
    // No answer at all, too many requests (429) or a server error may pass with time, so these are
    // reported as unreachable and not as a refusal.
    const bool noAnswer = answer.status == 0 || answer.status == 429 || answer.status >= 500;
    if (call.kind == Call::Kind::SignIn) {
        if (answer.status == 201) {
            const auto j = JsonObject(answer.body);
            const std::int64_t player = j ? IntField(*j, "player_id", -1) : -1;
            const bool hasToken = j && j->contains("token") && (*j)["token"].is_string() &&
                                  !(*j)["token"].get<std::string>().empty();
            if (player > 0 && hasToken) {
                settings_.SetString(kTokenKey, (*j)["token"].get<std::string>());
                settings_.SetString(kPlayerIdKey, std::to_string(player));
                Log::Info("Registered with the online leaderboard " + url_.ToString() + " as player " +
                          std::to_string(player));
                return;
            }
            // A 201 without a usable id and token is turned into a failure: with the status at 0,
            // Succeeded says no and the game is not told that it is signed in.
            call.answer->status = 0;
            call.answer->error = "the server's answer to registering was not understood";
        }
        if (noAnswer || call.answer->status == 0)
            Unreachable(*call.answer, "registering");
        else
            Log::Warning("Online leaderboard " + url_.ToString() + ": registering refused (" + ServerSays(answer) + ")");
        return;
    }
    if (answer.status == 202) {
        std::error_code ec;
        // The replay may have come from a kept file, which has now done its work. If there is
        // none, remove does nothing.
        std::filesystem::remove(UnsentFile(call.board, call.score), ec);
        call.replay.clear();
        Accepted(call.score, answer);
        return;
    }
    // Must come before the replay is cleared. A refused score is kept as well: the next resend
    // tries it once more, and Resent then drops the file if the refusal is final.
    KeepUnsent(call.board, call.score, call.replay);
    call.replay.clear();
    if (noAnswer) {
        Unreachable(answer, "posting score " + std::to_string(call.score));
        return;
    }
    if (answer.status == 401) {
        // The server does not know this token (a new database): the next sign-in registers anew.
        settings_.DeleteKey(kTokenKey);
        // The id goes together with the token, otherwise FetchBoard would go on asking for the
        // board around a player who is no longer registered.
        settings_.DeleteKey(kPlayerIdKey);
    }
    Log::Warning("Online leaderboard " + url_.ToString() + ": score " + std::to_string(call.score) + " refused (" +
                 ServerSays(answer) + ")");
}

void OnlineGamesService::Accepted(std::int64_t score, const OnlineAnswer& answer) {
    const auto j = JsonObject(answer.body);
    const std::int64_t submission = j ? IntField(*j, "submission_id", -1) : -1;
    // The wait starts anew only when the list was empty, so a further score does not put off the
    // polls for those already in it. Without a submission id the score still counts as sent, but
    // its check is not followed.
    if (submission > 0) {
        // The server needs a moment to play the game again: asked after a little later.
        if (checking_.empty()) nextStatusPoll_ = SteadySeconds() + kStatusPollSeconds;
        checking_.push_back(Checking{submission, score});
        // A full list loses its front entry, the one whose turn to be asked after was next. If an
        // answer for it is still to come, Errands finds no match and ignores it.
        if (checking_.size() > kPendingKept) checking_.erase(checking_.begin());
        SavePending();
        ++revision_;
    }
    Log::Info("Score " + std::to_string(score) + " sent to the online leaderboard; the server checks it");
}

void OnlineGamesService::Resent(const OnlineAnswer& answer, const Errand& errand) {
    const auto key = std::make_pair(errand.board, errand.score);
    resending_.erase(key);
    // Remembered whatever the outcome, for a later post of the same score: SendCall looks here
    // before it sends. errand.board holds the folder name, as the key in SendCall does.
    resent_[key] = answer.status;
    if (answer.status == 202) {
        std::error_code ec;
        std::filesystem::remove(errand.file, ec);
        Accepted(errand.score, answer);
    } else if (answer.status == 0 || answer.status == 429 || answer.status >= 500) {
        Unreachable(answer, "posting a kept score again");
    } else {
        Log::Warning("Online leaderboard " + url_.ToString() + ": kept score " + std::to_string(errand.score) +
                     " refused (" + ServerSays(answer) + ")");
        // A 401 is about the token and says nothing about the score, so its file stays.
        if (answer.status != 401) {
            // Refused for good (too large, not a score): kept no longer.
            std::error_code ec;
            std::filesystem::remove(errand.file, ec);
        }
    }
}

void OnlineGamesService::ResendKept() {
    std::error_code ec;
    const std::filesystem::path root = dataDir_ / kUnsentFolder;
    if (!std::filesystem::is_directory(root, ec)) return;
    std::vector<std::pair<std::string, std::int64_t>> kept;  // folder, score
    for (const auto& folder : std::filesystem::directory_iterator(root, ec)) {
        if (!folder.is_directory(ec)) continue;
        const std::string board = folder.path().filename().string();
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec)) {
            const std::string stem = file.path().stem().string();
            // Only names as KeepUnsent writes them count, such as "4200.rpl". Twelve digits at
            // most keep the number well within what atoll can return.
            if (file.path().extension() != ".rpl" || stem.empty() || stem.size() > 12 ||
                !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            kept.emplace_back(board, std::atoll(stem.c_str()));
        }
    }
    std::sort(kept.begin(), kept.end());  // the folder's order is the file system's
    for (const auto& [folder, score] : kept) {
        if (resending_.count({folder, score})) continue;
        const std::filesystem::path file = root / folder / (std::to_string(score) + ".rpl");
        std::string replay;
        // A file that cannot be read, or is empty, is passed over and left in place.
        if (DurableFile::Load(file, replay, kMaxUnsentBytes) != DurableFile::ReadResult::Read || replay.empty()) continue;
        const nlohmann::json body{{"score", score}, {"replay", Base64(replay)}};
        // The folder's name is the board as one path segment already.
        const std::uint64_t id = Send("POST", "/v1/leaderboards/" + folder + "/scores", body.dump(), true);
        // Two entries for one request: resending_ lets a post of the same score ride along,
        // errands_ leads the answer to Resent.
        resending_[{folder, score}] = id;
        errands_[id] = Errand{Errand::Kind::Resend, 0, folder, score, file};
    }
}

void OnlineGamesService::Errands(const OnlineAnswer& answer, const Errand& errand) {
    switch (errand.kind) {
        case Errand::Kind::Resend: Resent(answer, errand); return;
        case Errand::Kind::Board: {
            const auto j = answer.status == 200 ? JsonObject(answer.body) : std::nullopt;
            if (!j || !j->contains("entries") || !(*j)["entries"].is_array()) {
                Log::Info("Online leaderboard " + url_.ToString() + ": the board could not be read (" +
                          (answer.status == 0 ? answer.error : ServerSays(answer)) + ")");
                return;
            }
            const std::int64_t me = std::atoll(settings_.GetString(kPlayerIdKey, "0").c_str());
            // Cleared only now that the answer has proved to be a board, so a failed fetch leaves
            // the old one on show.
            top_.clear();
            for (const auto& e : (*j)["entries"]) {
                if (top_.size() >= kShown) break;
                if (auto entry = BoardEntry(e, me)) top_.push_back(std::move(*entry));
            }
            own_.reset();
            if (j->contains("player"))
                if (auto entry = BoardEntry((*j)["player"], me)) {
                    // This row is the player's by its place in the answer, so it is marked as own
                    // even without a "player_id".
                    entry->own = true;
                    own_ = std::move(entry);
                }
            ++revision_;
            return;
        }
        case Errand::Kind::Status: {
            // Has to happen for every outcome, a failed request included, or PollChecking would
            // never ask again.
            statusInFlight_ = false;
            auto at = std::find_if(checking_.begin(), checking_.end(),
                                   [&](const Checking& c) { return c.submission == errand.submission; });
            if (at == checking_.end()) return;
            const auto j = answer.status == 200 ? JsonObject(answer.body) : std::nullopt;
            // The server does not know this submission, so asking again would bring nothing. It
            // leaves the list without a verdict.
            if (answer.status == 404) {
                checking_.erase(at);
                SavePending();
                ++revision_;
                return;
            }
            if (!j || !j->contains("status") || !(*j)["status"].is_string()) return;  // asked again later
            const std::string status = (*j)["status"].get<std::string>();
            if (status == "pending") return;
            // Copied first, since erase makes the iterator invalid and the messages below need the
            // score.
            const std::int64_t score = at->score;
            checking_.erase(at);
            SavePending();
            ++revision_;
            // Every word other than "pending" and "accepted" counts as a refusal, and without a
            // "reason" the word itself is logged. The board is fetched again after either verdict.
            if (status == "accepted") {
                Log::Info("Score " + std::to_string(score) + " accepted by the online leaderboard");
            } else {
                const std::string reason =
                    j->contains("reason") && (*j)["reason"].is_string() ? (*j)["reason"].get<std::string>() : status;
                Log::Warning("Score " + std::to_string(score) + " not accepted by the online leaderboard: " +
                             Quote::Escaped(reason));
            }
            FetchBoard();
            return;
        }
        case Errand::Kind::Rename:
            // The new name is in the settings already. If the server does not take it, that is
            // logged and the local name stays.
            if (answer.status == 200) {
                Log::Info("Online leaderboard: name changed");
                FetchBoard();
            } else {
                Log::Warning("Online leaderboard " + url_.ToString() + ": the new name was not taken (" +
                             (answer.status == 0 ? answer.error : ServerSays(answer)) + ")");
            }
            return;
    }
}

void OnlineGamesService::FetchBoard() {
    if (board_.empty() || replaying_) return;
    std::string path = "/v1/leaderboards/" + PathSegment(board_) + "?limit=" + std::to_string(kShown);
    const std::string me = settings_.GetString(kPlayerIdKey, "");
    // The id goes into the query as it stands, so a stored value with anything but digits is left
    // out and the board is asked for without the player's surroundings.
    if (!me.empty() && std::all_of(me.begin(), me.end(), [](char c) { return c >= '0' && c <= '9'; }))
        path += "&around=" + me;
    errands_[Send("GET", std::move(path), {}, false)] = Errand{Errand::Kind::Board, 0, {}, 0, {}};
}

void OnlineGamesService::PollChecking() {
    // One status request at a time, and at least kStatusPollSeconds between two, however many
    // scores are waiting.
    if (checking_.empty() || statusInFlight_) return;
    const double now = SteadySeconds();
    if (now < nextStatusPoll_) return;
    nextStatusPoll_ = now + kStatusPollSeconds;
    statusInFlight_ = true;
    // Read before the rotation moves it. With 1, 2, 3 in the list, 1 is asked after and the order
    // becomes 2, 3, 1.
    const std::int64_t submission = checking_.front().submission;
    errands_[Send("GET", "/v1/submissions/" + std::to_string(submission), {}, false)] =
        Errand{Errand::Kind::Status, submission, {}, 0, {}};
    // The one asked after goes to the back: each pending score gets its turn.
    std::rotate(checking_.begin(), checking_.begin() + 1, checking_.end());
}

void OnlineGamesService::TakeAnswers(std::int64_t frame, OutsideTap* tap) {
    lastFrame_ = frame;
    if (client_)
        for (const OnlineAnswer& answer : client_->Take()) {
            // Calls that rode along on another's request take the same answer.
            Call* first = nullptr;
            for (Call& call : calls_) {
                if (call.requestId != answer.id || call.answer) continue;
                // The first call of a request runs Answered, which stores the token or deals with
                // the replay, and the others copy its answer, including a status changed there. If
                // the id belongs to an errand, no call runs Answered: Resent does that work below,
                // and doing both would enter the score in checking_ twice.
                if (!first && !errands_.count(answer.id)) {
                    Answered(call, answer);
                    first = &call;
                } else {
                    call.answer = first ? *first->answer : answer;
                }
            }
            if (auto errand = errands_.find(answer.id); errand != errands_.end()) {
                // A copy, because erase destroys the entry, and Errands may add new ones to the
                // same map through FetchBoard.
                const Errand what = errand->second;
                errands_.erase(errand);
                Errands(answer, what);
            }
        }
    if (!replaying_) {
        for (Call& call : calls_)
            if (!call.sent && frame > call.madeAt) SendCall(call);
        // Looked for after the answers are in, so the token of a new registration is already
        // stored, and before the loop below takes finished calls off the queue. resentKept_ lets
        // the kept scores go out once and not every frame.
        if (!resentKept_ && std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
                return c.kind == Call::Kind::SignIn && Succeeded(c);
            })) {
            resentKept_ = true;
            ResendKept();
        }
        PollChecking();
    }
    // The answers the game gets, oldest first: those in after this frame (or, played back,
    // as many as came in after this frame when it was recorded).
    std::size_t ready = 0;
    while (ready < calls_.size() && calls_[ready].answer) ++ready;
    // Only the unbroken run at the front counts: with the first and third call answered but not
    // the second, one is ready. The cap at calls_.size() keeps a count from the tap from popping
    // an empty queue.
    const std::size_t taken = std::min(tap ? tap->GamesReady(ready) : ready, calls_.size());
    for (std::size_t i = 0; i < taken; ++i) {
        // The call is off the queue before its completion is handed on, so a completion that makes
        // a new call does not disturb the front.
        Call call = std::move(calls_.front());
        calls_.pop_front();
        const bool success = Succeeded(call);
        if (call.kind == Call::Kind::SignIn)
            Complete(
                [this, done = std::move(call.done)](bool ok) {
                    // Set in the completion and not when the answer arrives, so ReportScore starts
                    // taking scores at the point where the game learns that it is signed in.
                    if (ok) signedIn_ = true;
                    if (done) done(ok);
                },
                success);
        else
            Complete(std::move(call.done), success);
    }
}

std::filesystem::path OnlineGamesService::UnsentFolder(const std::string& board) const {
    // The same encoding as in the request path, so "a/b" is one folder "a%2Fb" and ResendKept can
    // put the folder's name straight into the path.
    std::string name = PathSegment(board);
    if (name.empty() || name == "." || name == "..") name = "%2E" + name;  // never a way out of the folder
    return dataDir_ / kUnsentFolder / name;
}

std::filesystem::path OnlineGamesService::UnsentFile(const std::string& board, std::int64_t score) const {
    return UnsentFolder(board) / (std::to_string(score) + ".rpl");
}

std::optional<std::string> OnlineGamesService::TakeUnsent(const std::string& board, std::int64_t score) {
    std::string bytes;
    // Only reads: the file stays where it is until the server's answer decides about it, so a
    // crash in between does not lose the replay.
    if (DurableFile::Load(UnsentFile(board, score), bytes, kMaxUnsentBytes) != DurableFile::ReadResult::Read)
        return std::nullopt;
    return bytes;
}

void OnlineGamesService::KeepUnsent(const std::string& board, std::int64_t score, const std::string& replay) {
    // An empty replay must not overwrite a good file kept earlier for the same score.
    if (replay.empty()) return;
    std::error_code ec;
    const std::filesystem::path folder = UnsentFolder(board);
    std::filesystem::create_directories(folder, ec);
    if (const std::string failed = DurableFile::Replace(UnsentFile(board, score), replay); !failed.empty()) {
        Log::Warning("The replay of score " + std::to_string(score) + " couldn't be kept for its re-post: " + failed);
        return;
    }
    // Only the best few: the game re-posts its best score that did not get through.
    std::vector<std::int64_t> kept;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string stem = entry.path().stem().string();
        // The same test as in ResendKept, so other files in the folder are neither counted nor
        // removed.
        if (entry.path().extension() != ".rpl" || stem.empty() || stem.size() > 12 ||
            !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        kept.push_back(std::atoll(stem.c_str()));
    }
    // Sorted from the highest score down, so what lies behind the first kUnsentKept goes. If the
    // limit were 2, scores 50, 900 and 300 would leave 900 and 300. The file just written can be
    // the one to go.
    std::sort(kept.rbegin(), kept.rend());
    for (std::size_t i = kUnsentKept; i < kept.size(); ++i) std::filesystem::remove(UnsentFile(board, kept[i]), ec);
}
