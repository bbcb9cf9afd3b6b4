#include "services/Admob.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Engine.h"
#include "services/ResetGameState.h"
#include "support/Recorder.h"

namespace {

class AdmobTest : public ::testing::Test {
protected:
    AdmobTest() { ResetGameState(); }
    ~AdmobTest() override { ResetGameState(); }

    Engine engine;
    LogCapture log;
};

TEST_F(AdmobTest, WithoutAnAdClientNothingIsLoaded) {
    Admob* admob = Admob::Instance();
    ASSERT_NE(admob, nullptr);
    StepFrames(engine, 1);
    EXPECT_FALSE(admob->IsVideoLoaded());
    admob->ShowInterstitial();  // nothing loaded: nothing happens
    admob->ShowBanner();
    admob->HideBanner();
    EXPECT_FALSE(admob->IsVideoLoaded());
}

TEST_F(AdmobTest, ShowVideoNotReadyReachesTheListenerOnceOneFrameLater) {
    Admob* admob = Admob::Instance();
    StepFrames(engine, 1);
    std::vector<RewardEvent> got;
    std::vector<Component*> senders;
    admob->OnVideoCompleted.Bind([&](Component* sender, const RewardEvent& e) {
        senders.push_back(sender);
        got.push_back(e);
    });
    log.Clear();
    admob->ShowVideo();
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::ProcessReward"), 1);
    StepFrames(engine, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].IsRewarded);
    EXPECT_EQ(got[0].Type, "");
    EXPECT_EQ(got[0].Amount, 0.0);
    EXPECT_EQ(got[0].Message, "Video not ready\nTry again!");
    EXPECT_EQ(senders[0], admob);
    EXPECT_EQ(log.Count(LogLevel::Info, "Admob::handler"), 1);
    StepFrames(engine, 3);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdmobTest, ShowVideoWithoutListenersOnlyLogsProcessReward) {
    Admob* admob = Admob::Instance();
    StepFrames(engine, 1);
    log.Clear();
    admob->ShowVideo();
    StepFrames(engine, 2);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], (LogLine{LogLevel::Info, "Admob::ProcessReward"}));
}

}  // namespace
