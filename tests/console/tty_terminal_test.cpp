// The terminal backend on a pseudo-terminal: keys typed ahead or held down
// cost the last frame only, and frames made while the line is still busy
// sending an earlier one give way to the newest. What the terminal receives
// is compared byte for byte with a renderer that draws only the frames that
// should go out.
#include <gtest/gtest.h>

#include <fcntl.h>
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

 private:
  int master_ = -1;
  int slave_ = -1;
};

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
  EXPECT_EQ(rig.pty.Received(), rig.caps.enterScreen + rig.Expected("Player 100"));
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
  EXPECT_EQ(rig.pty.Received(), rig.caps.enterScreen + rig.Expected("first"));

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
  EXPECT_EQ(rig.pty.Received(), rig.Expected("third"));
}

}  // namespace
}  // namespace velk
