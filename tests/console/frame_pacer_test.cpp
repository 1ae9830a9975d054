// When frames may go out, against a clock the test moves and a terminal it
// answers for.
#include "console/frame_pacer.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using std::chrono::milliseconds;

struct FakeLine {
  FramePacer pacer;
  FramePacer::Time now{};
  void Pass(int ms) { now += milliseconds(ms); }
  // A frame of `bytes` goes out: whether the request followed it.
  bool Send(size_t bytes) { return pacer.AfterFrame(now, bytes) == StatusRequest; }
};

TEST(FramePacer, AFrameWaitsForTheAnswerToTheOneBefore) {
  FakeLine line;
  EXPECT_TRUE(line.pacer.MayDraw(line.now));  // the first frame goes at once
  EXPECT_TRUE(line.Send(1000));
  line.Pass(50);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  EXPECT_GT(line.pacer.Wait(line.now), milliseconds(0));
  line.pacer.Answered(1);
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  EXPECT_EQ(line.pacer.Wait(line.now), milliseconds(0));
  // Known to answer, it is waited for as long as a slow line needs: a
  // 2,000-byte frame at 960 bytes a second and a round trip.
  EXPECT_TRUE(line.Send(2000));
  line.Pass(2200);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  line.pacer.Answered(1);
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
}

TEST(FramePacer, ATerminalThatNeverAnswersIsNoLongerAsked) {
  FakeLine line;
  EXPECT_TRUE(line.Send(100));
  line.Pass(100);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  const milliseconds left = line.pacer.Wait(line.now);
  EXPECT_GT(left, milliseconds(0));
  EXPECT_LT(left, milliseconds(1000));  // a short wait
  line.Pass(static_cast<int>(left.count()));
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  EXPECT_FALSE(line.pacer.Asking());
  // From then on frames go as they come, with nothing after them.
  EXPECT_FALSE(line.Send(100));
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  // A late answer shows it answers after all (a line slower than the wait
  // allowed for): it is asked again.
  line.pacer.Answered(1);
  EXPECT_TRUE(line.Send(100));
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
}

TEST(FramePacer, AnAnswerLostLaterDelaysOneFrameOnly) {
  FakeLine line;
  line.Send(100);
  line.pacer.Answered(1);
  line.Send(100);
  line.Pass(1000);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  line.Pass(static_cast<int>(line.pacer.Wait(line.now).count()));
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  EXPECT_TRUE(line.pacer.Asking());  // it answered before: still asked
  EXPECT_TRUE(line.Send(100));
}

TEST(FramePacer, ATerminalWithoutAnsiRequestsIsNeverAsked) {
  FramePacer pacer(false);
  EXPECT_EQ(pacer.AfterFrame(FramePacer::Time{}, 100), "");
  EXPECT_TRUE(pacer.MayDraw(FramePacer::Time{}));
}

}  // namespace
}  // namespace velk
