// The terminal backend on a pseudo-terminal: keys typed ahead or held down
// cost the last frame only, frames made while the line is still busy
// sending an earlier one, or before the terminal has answered the status
// request after it, give way to the newest. What the terminal receives is
// compared byte for byte with a renderer that draws only the frames that
// should go out; the test answers for the terminal, or does not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "console/screen_frame.h"
#include "console/tty_terminal.h"

namespace velk {
namespace {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{25, 80, 0, 0};
    ioctl(slave_, TIOCSWINSZ, &size);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool Ok() const { return slave_ >= 0; }
  int Slave() const { return slave_; }
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the terminal has received since the last call.
  std::string Received() const {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    return out;
  }
  // What the terminal receives next, once something comes (empty after a
  // generous limit).
  std::string Awaited() const {
    pollfd output{master_, POLLIN, 0};
    if (poll(&output, 1, 10000) != 1) return "";
    return Received();
  }
  // Whether input is left unread on the program's side.
  bool InputLeft() const {
    pollfd input{slave_, POLLIN, 0};
    return poll(&input, 1, 0) == 1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

const std::string AnswerBytes = "\x1b[0n";

Screen ScreenSaying(const std::string& text) {
  Screen s;
  for (size_t i = 0; i < text.size(); ++i) s.cells[4][10 + i].ch = static_cast<uint8_t>(text[i]);
  return s;
}

struct PtyHarness {
  PtyHarness() : caps(DescribeTerminal("xterm-256color", note)), reference(caps, charset) {
    reference.SetTerminalSize(25, 80);
  }
  std::string Expected(const std::string& text) { return reference.Render(ScreenFrame(ScreenSaying(text), 25)); }
  // The same, followed by the status request.
  std::string Asked(const std::string& text) { return Expected(text) + std::string(StatusRequest); }
  // ReadKey while the terminal's next output is awaited on another thread,
  // which types `key` once it came; gives that output.
  std::string OutputWhileReading(TtyTerminal& terminal, const std::string& key) {
    std::string got;
    std::thread far([&] {
      got = pty.Awaited();
      pty.Type(key);
    });
    EXPECT_EQ(terminal.ReadKey(), key);
    far.join();
    return got;
  }

  std::string note;
  Charset charset = Utf8Charset();
  TerminalCaps caps;
  Renderer reference;
  Pty pty;
};

TEST(TtyTerminal, KeysTypedAheadCostTheLastFrameOnly) {
  PtyHarness rig;
  ASSERT_TRUE(rig.pty.Ok());
  TtyTerminal terminal(rig.caps, rig.charset, rig.pty.Slave(), rig.pty.Slave());
  std::string held;
  for (int n = 0; n < 100; ++n) held += "\x1b[C";
  rig.pty.Type(held);
  for (int n = 0; n < 100; ++n) {
    terminal.Show(ScreenSaying("Player " + std::to_string(n)));
    ASSERT_EQ(terminal.ReadKey(), std::string("\0\x4D", 2)) << n;
  }
  // No key waits any more: this one is drawn, straight from the blank
  // terminal.
  terminal.Show(ScreenSaying("Player 100"));
  EXPECT_EQ(rig.pty.Received(), rig.caps.enterScreen + rig.Asked("Player 100"));
  rig.pty.Type(AnswerBytes);
}

TEST(TtyTerminal, AFrameWaitingForTheLineGivesWayToTheNewest) {
  PtyHarness rig;
  ASSERT_TRUE(rig.pty.Ok());
  TtyTerminal terminal(rig.caps, rig.charset, rig.pty.Slave(), rig.pty.Slave());
  // The line is idle, then busy for a few looks at its queue; when it is
  // free again a key arrives.
  int busyLooks = 0;
  terminal.SetOutputQueue([&](int) {
    if (busyLooks == 0) return 0;
    if (--busyLooks > 0) return 300;
    rig.pty.Type("x");  // free again, and a key comes
    return 0;
  });
  terminal.Show(ScreenSaying("first"));
  EXPECT_EQ(rig.pty.Received(), rig.caps.enterScreen + rig.Asked("first"));
  rig.pty.Type(AnswerBytes);

  busyLooks = 5;
  terminal.Show(ScreenSaying("second"));
  terminal.Show(ScreenSaying("third"));
  EXPECT_EQ(rig.pty.Received(), "");
  // Waiting for the key, the newest frame goes out once the line is free:
  // from the first straight to the third.
  // Should the queue never be looked at again, a later key ends the wait.
  std::promise<void> read;
  std::thread late([&, done = read.get_future()] {
    if (done.wait_for(std::chrono::seconds(3)) == std::future_status::timeout) rig.pty.Type("y");
  });
  EXPECT_EQ(terminal.ReadKey(), "x");
  read.set_value();
  late.join();
  EXPECT_EQ(rig.pty.Received(), rig.Asked("third"));
  rig.pty.Type(AnswerBytes);
}

const std::string Right = "\x1b[C";

// Keys that come one at a time while a frame is on its way (a key held
// over a slow link): none is drawn until the terminal answers and the keys
// pause, then the newest is, without waiting for a key. A single key with the answer in is
// drawn at once. No answer ever reaches the program as a key.
TEST(TtyTerminal, KeysWhileAnAnswerIsAwaitedCostOneFrame) {
  PtyHarness rig;
  ASSERT_TRUE(rig.pty.Ok());
  TtyTerminal terminal(rig.caps, rig.charset, rig.pty.Slave(), rig.pty.Slave());
  terminal.Show(ScreenSaying("Player 0"));
  EXPECT_EQ(rig.pty.Received(), rig.caps.enterScreen + rig.Asked("Player 0"));
  rig.pty.Type(AnswerBytes + Right);
  ASSERT_EQ(terminal.ReadKey(), std::string("\0\x4D", 2));
  terminal.Show(ScreenSaying("Player 1"));
  EXPECT_EQ(rig.pty.Received(), rig.Asked("Player 1"));

  for (int n = 2; n <= 20; ++n) {
    rig.pty.Type(Right);
    ASSERT_EQ(terminal.ReadKey(), std::string("\0\x4D", 2)) << n;
    terminal.Show(ScreenSaying("Player " + std::to_string(n)));
  }
  EXPECT_EQ(rig.pty.Received(), "");
  rig.pty.Type(AnswerBytes);
  EXPECT_EQ(rig.OutputWhileReading(terminal, "x"), rig.Asked("Player 20"));
  // An answer among keys and a late one are passed over alike.
  rig.pty.Type(AnswerBytes + "y" + AnswerBytes + AnswerBytes + "z");
  EXPECT_EQ(terminal.ReadKey(), "y");
  EXPECT_EQ(terminal.ReadKey(), "z");
}

// A terminal that never answers: after a short wait the frame goes out,
// and later frames go at once, with no request after them. A late answer
// shows that it answers after all.
TEST(TtyTerminal, ATerminalThatNeverAnswersFallsBackAndIsNoLongerAsked) {
  PtyHarness rig;
  ASSERT_TRUE(rig.pty.Ok());
  TtyTerminal terminal(rig.caps, rig.charset, rig.pty.Slave(), rig.pty.Slave());
  terminal.Show(ScreenSaying("first"));
  EXPECT_EQ(rig.pty.Received(), rig.caps.enterScreen + rig.Asked("first"));
  terminal.Show(ScreenSaying("second"));
  EXPECT_EQ(rig.pty.Received(), "");
  EXPECT_EQ(rig.OutputWhileReading(terminal, "x"), rig.Expected("second"));
  terminal.Show(ScreenSaying("third"));
  EXPECT_EQ(rig.pty.Received(), rig.Expected("third"));

  rig.pty.Type(AnswerBytes);
  terminal.Show(ScreenSaying("fourth"));
  EXPECT_EQ(rig.pty.Received(), rig.Asked("fourth"));
  rig.pty.Type(AnswerBytes);
}

// A BBS client type is asked for the cursor's position, but never where
// the answer would be a key's sequence: at row 1, column 5 it is Ctrl+F3.
TEST(TtyTerminal, BbsClientsAreAskedWhereTheAnswerIsNoKey) {
  PtyHarness rig;
  ASSERT_TRUE(rig.pty.Ok());
  TtyTerminal terminal(AnsiCaps(), rig.charset, rig.pty.Slave(), rig.pty.Slave());
  Screen screen = ScreenSaying("menu");
  screen.row = 14;
  screen.column = 10;
  terminal.Show(screen);
  EXPECT_TRUE(rig.pty.Received().ends_with(PositionRequest));
  rig.pty.Type("\x1b[14;10R");
  screen.row = 1;
  screen.column = 5;
  terminal.Show(screen);
  const std::string atCtrlF3 = rig.pty.Received();
  EXPECT_FALSE(atCtrlF3.empty());
  EXPECT_EQ(atCtrlF3.find(PositionRequest), std::string::npos);
  // Not awaiting an answer, the next frame goes at once.
  screen.column = 6;
  terminal.Show(screen);
  EXPECT_TRUE(rig.pty.Received().ends_with(PositionRequest));
  rig.pty.Type("\x1b[1;6R");
}

// The answer to the last request is read before the terminal is given
// back, so that the shell or the game never gets it as typed input.
TEST(TtyTerminal, TheAwaitedAnswerIsReadBeforeGivingTheTerminalBack) {
  PtyHarness rig;
  ASSERT_TRUE(rig.pty.Ok());
  TtyTerminal terminal(rig.caps, rig.charset, rig.pty.Slave(), rig.pty.Slave());
  terminal.Show(ScreenSaying("first"));
  rig.pty.Type(AnswerBytes);
  terminal.Restore();
  EXPECT_FALSE(rig.pty.InputLeft());
}

}  // namespace
}  // namespace velk
