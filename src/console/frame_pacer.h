#pragma once
// When a frame may go out. After each frame the terminal is asked for its
// status (ESC [ 5 n), or where BBS clients are drawn on, which know the
// requests of the DOS ANSI driver only, for the cursor's position
// (ESC [ 6 n). The answer comes back only once the frame before it has
// reached the terminal, so while one is awaited the next frame waits, and
// keys typed meanwhile cost one frame, the newest, however many they are.
//
// Keys that keep coming while a frame is on its way are a key held down
// (autorepeat over a slow link): the next frame waits until they pause, or
// for twenty of the last answers' round trips (at most a few seconds), so
// that the screen is not left catching up on every step after the key is
// let go. A single key is drawn at once.
//
// A terminal that never answered is given a short wait, then no longer
// asked; one that answered once is waited for longer, since a slow line
// delays the answer by the frame's length.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace velk {

// The requests. The status answer, CSI 0 n, is no key's sequence; the
// position answer is where the cursor stands, so it is asked for only
// where that is not a key's (CSI 1;5R is Ctrl+F3).
constexpr std::string_view StatusRequest = "\x1b[5n";
constexpr std::string_view PositionRequest = "\x1b[6n";

class FramePacer {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // `ask`: whether the terminal takes ANSI requests at all; one that does
  // not would show the request as text.
  explicit FramePacer(bool ask = true) : asking_(ask) {}

  // A frame of `bytes` bytes goes out now: what to send after it,
  // `request` or nothing. An empty request: this frame is not followed by
  // one.
  std::string_view AfterFrame(Time now, size_t bytes, std::string_view request = StatusRequest);
  // `count` status answers came.
  void Answered(Time now, int count);
  // A key came.
  void KeyCame(Time now);
  // Whether the next frame may go out: no answer awaited (or it waited too
  // long for one), and no key held down.
  bool MayDraw(Time now);
  // How long until MayDraw turns true by itself, if no answer or key comes
  // meanwhile; zero when it is true already.
  std::chrono::milliseconds Wait(Time now) const;
  // Whether frames are followed by the request.
  bool Asking() const { return asking_; }
  // Whether an answer is awaited, and not waited for too long yet.
  bool Awaiting(Time now) const { return awaiting_ && now < giveUp_; }

 private:
  // How often a held key's frames go out.
  std::chrono::milliseconds HeldFrames() const;
  bool Holding(Time now) const;

  bool asking_;
  bool answeredOnce_ = false;
  bool awaiting_ = false;
  Time giveUp_{};
  Time asked_{};
  std::chrono::milliseconds roundTrip_{0};  // of the last answers
  bool held_ = false;                       // keys came while the last frame was awaited
  Time lastKey_{};
  Time lastFrame_{};
};

}  // namespace velk
