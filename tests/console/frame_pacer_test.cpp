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
  void Answer() { pacer.Answered(now, 1); }
};

TEST(FramePacer, AFrameWaitsForTheAnswerToTheOneBefore) {
  FakeLine line;
  EXPECT_TRUE(line.pacer.MayDraw(line.now));  // the first frame goes at once
  EXPECT_TRUE(line.Send(1000));
  line.Pass(50);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  EXPECT_GT(line.pacer.Wait(line.now), milliseconds(0));
  line.Answer();
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  EXPECT_EQ(line.pacer.Wait(line.now), milliseconds(0));
  // Known to answer, it is waited for as long as a slow line needs: a
  // 2,000-byte frame at 960 bytes a second and a round trip.
  EXPECT_TRUE(line.Send(2000));
  line.Pass(2200);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  line.Answer();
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
  line.Answer();
  EXPECT_TRUE(line.Send(100));
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
}

TEST(FramePacer, AnAnswerLostLaterDelaysOneFrameOnly) {
  FakeLine line;
  line.Send(100);
  line.Answer();
  line.Send(100);
  line.Pass(1000);
  EXPECT_FALSE(line.pacer.MayDraw(line.now));
  line.Pass(static_cast<int>(line.pacer.Wait(line.now).count()));
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  EXPECT_TRUE(line.pacer.Asking());  // it answered before: still asked
  EXPECT_TRUE(line.Send(100));
}

// Keys that keep coming while a frame is on its way are a held key: the
// next frame waits for them to pause, or for some seconds at most. A
// single key, or one after a pause, goes at once.
TEST(FramePacer, AHeldKeyIsDrawnWhenLetGo) {
  FakeLine line;
  line.Send(100);
  line.Answer();
  line.Pass(1000);
  line.pacer.KeyCame(line.now);
  EXPECT_TRUE(line.pacer.MayDraw(line.now));  // one key: at once
  line.Send(100);
  // Held: a key every 30 ms, the answer 120 ms after each frame.
  for (int i = 0; i < 20; ++i) {
    line.Pass(30);
    line.pacer.KeyCame(line.now);
    if (i % 4 == 3) line.Answer();
    EXPECT_FALSE(line.pacer.MayDraw(line.now)) << i;
  }
  // Let go: drawn once no key came for a while, well under a second.
  const milliseconds left = line.pacer.Wait(line.now);
  EXPECT_GT(left, milliseconds(0));
  EXPECT_LT(left, milliseconds(300));
  line.Pass(static_cast<int>(left.count()));
  EXPECT_TRUE(line.pacer.MayDraw(line.now));
  line.Send(100);
  line.Answer();
}

// Held for long, the screen still moves on: every twenty round trips of
// the answer, and every 8 seconds at least.
TEST(FramePacer, AKeyHeldForLongStillMovesTheScreen) {
  struct Case {
    int screenRoundTripMs;  // of a whole screen drawn before the key
    int roundTripMs;        // of each frame while it is held
    int fewest, most;       // frames in 30 s
  };
  const Case cases[] = {
      {100, 100, 11, 16},  // a fast link far away: every 2 s or so
      {800, 800, 3, 5},    // 960 B/s: every 8 s
      {2000, 2000, 3, 5},  // slower still: every 8 s
      {800, 160, 3, 6},    // small frames' quick answers on the same link
      {160, 160, 8, 11},
  };
  for (const Case& c : cases) {
    FakeLine line;
    line.Send(2000);
    line.Pass(c.screenRoundTripMs);
    line.Answer();
    line.Send(100);
    int frames = 0, sinceFrame = 0;
    for (int i = 0; i < 1000; ++i) {  // a key every 30 ms
      line.Pass(30);
      sinceFrame += 30;
      line.pacer.KeyCame(line.now);
      if (sinceFrame >= c.roundTripMs) line.Answer();
      if (line.pacer.MayDraw(line.now)) {
        ++frames;
        line.Send(100);
        sinceFrame = 0;
      }
    }
    EXPECT_GE(frames, c.fewest) << c.screenRoundTripMs << " " << c.roundTripMs;
    EXPECT_LE(frames, c.most) << c.screenRoundTripMs << " " << c.roundTripMs;
  }
}

TEST(FramePacer, ATerminalWithoutAnsiRequestsIsNeverAsked) {
  FramePacer pacer(false);
  EXPECT_EQ(pacer.AfterFrame(FramePacer::Time{}, 100), "");
  EXPECT_TRUE(pacer.MayDraw(FramePacer::Time{}));
}

}  // namespace
}  // namespace velk
