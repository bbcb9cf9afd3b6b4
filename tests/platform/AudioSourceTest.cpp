/*
 * Checks how a sound component turns script calls into device calls, using a device that records
 * what it receives instead of sounding it. Tests drive sources through a real engine, then compare
 * the component's own playing and paused state with the recorded log, filtered by source id.
 * Together they cover the play, pause and stop transitions, volume limits, copying, waking,
 * destruction, trace output and clip loading. Engine, device and two clips are shared within a
 * test, and GoogleTest builds a fresh fixture for each one.
 */
#include "platform/AudioSource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "devices/headless/RecordingAudio.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Trace.h"

namespace {

using CallKind = RecordingAudio::Call::Kind;

class AudioSourceTest : public ::testing::Test {
protected:
    // The engine is given the address of a fixture member, so the device must stay alive for as
    // long as the engine may call it.
    AudioSourceTest() { engine.SetAudioDevice(&audio); }

    // Each call creates a new game object, so two sources made from the same clip still have
    // separate ids and logs.
    AudioSource& MakeSource(std::shared_ptr<AudioClip> clip, std::string name = "Sound") {
        AudioSource& source = engine.CreateObject(std::move(name)).AddComponent<AudioSource>();
        source.clip = std::move(clip);
        return source;
    }

    // Keeps the recorded order and drops other sources' calls, so a comparison checks both
    // sequence and absence. A source that never reached the device gives an empty list.
    std::vector<CallKind> CallsOf(int sourceId) const {
        std::vector<CallKind> kinds;
        for (const RecordingAudio::Call& c : audio.Calls())
            if (c.sourceId == sourceId) kinds.push_back(c.kind);
        return kinds;
    }

    RecordingAudio audio;  // declared first: it outlives the engine, whose teardown stops sources
    Engine engine;
    std::shared_ptr<AudioClip> swish = std::make_shared<AudioClip>("swish", 0.3f);
    std::shared_ptr<AudioClip> music = std::make_shared<AudioClip>("theme", 90.0f, AudioClip::Kind::Music);
};

TEST_F(AudioSourceTest, PlayStartsTheClipAndPlayingAgainStartsItOver) {
    AudioSource& source = MakeSource(music);
    source.loop = true;
    source.volume = 0.25f;
    EXPECT_FALSE(source.isPlaying());

    source.Play();
    EXPECT_TRUE(source.isPlaying());
    source.Play();
    EXPECT_TRUE(source.isPlaying());

    ASSERT_EQ(audio.Plays().size(), 2u);
    for (const RecordingAudio::Played& p : audio.Plays()) {
        EXPECT_EQ(p.sourceId, source.SourceId());
        EXPECT_EQ(p.clip, "theme");
        EXPECT_TRUE(p.loop);
        EXPECT_FLOAT_EQ(p.volume, 0.25f);
    }
    // Restarting is a second Play on the same id, with no Stop in between.
    EXPECT_EQ(CallsOf(source.SourceId()), (std::vector<CallKind>{CallKind::Play, CallKind::Play}));
}

TEST_F(AudioSourceTest, VolumeReachesTheDeviceWithinZeroToOne) {
    AudioSource& loud = MakeSource(swish);
    loud.volume = 3.0f;
    loud.Play();
    AudioSource& negative = MakeSource(swish);
    negative.volume = -1.0f;
    negative.Play();
    // An assert rather than an expect, because the indexing below needs both entries.
    ASSERT_EQ(audio.Plays().size(), 2u);
    // The request of 3.0 arrives as 1.0, and the -1.0 below arrives as 0.0.
    EXPECT_FLOAT_EQ(audio.Plays()[0].volume, 1.0f);
    EXPECT_FLOAT_EQ(audio.Plays()[1].volume, 0.0f);
}

TEST_F(AudioSourceTest, PauseAndUnPauseOnlyActOnThePlayingOrPausedState) {
    AudioSource& source = MakeSource(swish);
    const int id = source.SourceId();

    source.Pause();  // not playing: nothing to pause
    EXPECT_FALSE(source.isPaused());
    source.UnPause();
    EXPECT_TRUE(CallsOf(id).empty());

    source.Play();
    source.Pause();
    EXPECT_TRUE(source.isPaused());
    EXPECT_FALSE(source.isPlaying());
    source.Pause();  // already paused
    source.UnPause();
    EXPECT_FALSE(source.isPaused());
    EXPECT_TRUE(source.isPlaying());
    source.UnPause();  // not paused any more
    // Of the seven calls so far only three reach the device; the early Pause and UnPause, the
    // repeated Pause and the last UnPause leave no entry.
    EXPECT_EQ(CallsOf(id), (std::vector<CallKind>{CallKind::Play, CallKind::Pause, CallKind::Resume}));

    // Play while paused starts over, unpaused.
    source.Pause();
    source.Play();
    EXPECT_FALSE(source.isPaused());
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(audio.Plays().size(), 2u);
}

TEST_F(AudioSourceTest, StopEndsTheSoundAndForgetsAPause) {
    AudioSource& source = MakeSource(swish);
    const int id = source.SourceId();
    source.Play();
    source.Pause();
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.isPaused());
    source.UnPause();  // nothing left to resume
    EXPECT_FALSE(source.isPlaying());
    // Stop is sent even though the sound was paused, and the UnPause after it adds no Resume.
    EXPECT_EQ(CallsOf(id), (std::vector<CallKind>{CallKind::Play, CallKind::Pause, CallKind::Stop}));

    source.Play();
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioSourceTest, WithoutAClipNothingReachesTheDevice) {
    AudioSource& source = MakeSource(nullptr);
    source.Play();
    source.Pause();
    source.UnPause();
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.isPaused());
    EXPECT_TRUE(audio.Plays().empty());
}

TEST_F(AudioSourceTest, ACopyHasItsOwnSourceAndState) {
    AudioSource& original = MakeSource(music, "Music");
    original.loop = true;
    original.volume = 0.5f;
    original.Play();
    original.Pause();

    // Copied while the original is paused, the case where runtime state could leak across.
    // Settings carry over, the sound's state does not. The quaternion is the identity, w first.
    AudioSource& copy = engine.Instantiate(original, Vector3{0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NE(copy.SourceId(), original.SourceId());
    EXPECT_EQ(copy.clip, music);
    EXPECT_TRUE(copy.loop);
    EXPECT_FLOAT_EQ(copy.volume, 0.5f);
    EXPECT_FALSE(copy.isPaused()) << "the pause belongs to the original's sound";
    EXPECT_FALSE(copy.isPlaying());

    copy.Play();
    copy.Stop();
    EXPECT_TRUE(original.isPaused());
    original.UnPause();
    EXPECT_TRUE(original.isPlaying()) << "stopping the copy stopped the original";

    AudioSource& second = engine.Instantiate(original, Vector3{0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NE(second.SourceId(), copy.SourceId());
    EXPECT_NE(second.SourceId(), original.SourceId());
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenTheObjectWakes) {
    // The builder sets clip and playOnAwake after AddComponent returns, so waking has to come
    // later than these assignments for the theme to be heard.
    engine.RegisterScene("Scenes/Test", [this](Engine& e) {
        AudioSource& quiet = e.CreateObject("Quiet").AddComponent<AudioSource>();
        quiet.clip = swish;
        AudioSource& theme = e.CreateObject("Theme").AddComponent<AudioSource>();
        theme.clip = music;
        theme.playOnAwake = true;
        theme.loop = true;
    });
    engine.LoadSceneNow("Scenes/Test");
    ASSERT_EQ(audio.ClipNames(), (std::vector<std::string>{"theme"}));
    AudioSource* theme = engine.Find("Theme")->GetComponent<AudioSource>();
    EXPECT_EQ(audio.Plays()[0].sourceId, theme->SourceId());
    EXPECT_TRUE(theme->isPlaying());

    // A template sleeps until a copy of it is woken, and the copy plays on its own source.
    GameObject& tmpl = engine.CreateObject("Cheer");
    // Deactivated before the component is added, so it cannot wake before its clip and flag are
    // set.
    tmpl.SetActive(false);
    AudioSource& cheer = tmpl.AddComponent<AudioSource>();
    cheer.clip = swish;
    cheer.playOnAwake = true;
    // The one play is still the theme's; neither the template nor its setup added another.
    EXPECT_EQ(audio.Plays().size(), 1u);
    GameObject& copy = engine.Instantiate(tmpl);
    copy.SetActive(true);
    ASSERT_EQ(audio.ClipNames(), (std::vector<std::string>{"theme", "swish"}));
    EXPECT_EQ(audio.Plays()[1].sourceId, copy.GetComponent<AudioSource>()->SourceId());
    EXPECT_FALSE(cheer.isPlaying());
}

TEST_F(AudioSourceTest, DestroyStopsAndReleasesTheSource) {
    AudioSource& playing = MakeSource(music, "Playing");
    playing.Play();
    // Ids are read up front because the components are gone after the frame, while the log can
    // still be searched by number.
    const int id = playing.SourceId();
    AudioSource& silent = MakeSource(swish, "Silent");
    const int silentId = silent.SourceId();

    engine.Destroy(playing.gameObject());
    engine.Destroy(silent.gameObject());
    // Destroy is deferred, so a frame has to run before the device calls can be checked.
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(CallsOf(id), (std::vector<CallKind>{CallKind::Play, CallKind::Stop, CallKind::Release}));
    EXPECT_FALSE(audio.IsPlaying(id));
    EXPECT_TRUE(CallsOf(silentId).empty()) << "a source that never played has nothing to release";
}

TEST_F(AudioSourceTest, EachPlayWritesASoundTraceLine) {
    // The process id keeps test processes running at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("shunt-audio-trace-" + std::to_string(::getpid()) + ".jsonl");
    Trace trace;
    std::string error;
    ASSERT_TRUE(trace.Open(file, &error)) << error;
    engine.SetTrace(&trace);

    AudioSource& source = MakeSource(swish);
    source.Play();
    source.Play();
    // Four Play calls are made in this test but three lines are expected: the one without a clip
    // writes none, nor do Pause, UnPause and Stop.
    MakeSource(nullptr).Play();
    source.Pause();
    source.UnPause();
    source.Stop();
    MakeSource(music).Play();
    // The trace is a local and dies before the fixture's engine, so it is detached first.
    engine.SetTrace(nullptr);
    trace.Close();

    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Removed before the assertions, so a failed one does not leave the file behind.
    std::filesystem::remove(file);
    ASSERT_EQ(lines.size(), 3u);
    // Matches a fragment, so other fields may surround it in the line.
    EXPECT_NE(lines[0].find("\"ev\":\"sound\",\"clip\":\"swish\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"ev\":\"sound\",\"clip\":\"swish\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"ev\":\"sound\",\"clip\":\"theme\""), std::string::npos) << lines[2];
}

// A device without the samples, to see the clip keep the device's answer.
class RefusingAudio : public SilentAudio {
public:
    bool Preload(AudioClip&) override { return false; }
};

TEST_F(AudioSourceTest, LoadAudioDataKeepsTheDevicesAnswer) {
    EXPECT_TRUE(swish->LoadAudioData(engine));
    EXPECT_TRUE(swish->loaded);
    EXPECT_EQ(audio.Preloaded(), (std::vector<std::string>{"swish"}));

    RefusingAudio refusing;
    engine.SetAudioDevice(&refusing);
    AudioClip missing("missing");
    EXPECT_FALSE(missing.LoadAudioData(engine));
    EXPECT_FALSE(missing.loaded);
    missing.loaded = true;  // a device swap: the answer is asked again, not remembered
    EXPECT_FALSE(missing.LoadAudioData(engine));
    EXPECT_FALSE(missing.loaded);
    // The refusing device ends with this test body, before the engine does, so the fixture's
    // device is put back for teardown.
    engine.SetAudioDevice(&audio);
}

}  // namespace
