#include "console/frame_pacer.h"

#include <algorithm>

namespace velk {

namespace {

using std::chrono::milliseconds;

// A terminal that has never answered: the round trip, and the frame's
// bytes at 960 bytes a second (a 9600 bps caller); slower lines fall back
// to drawing unpaced until a late answer shows the terminal does answer.
constexpr milliseconds FirstWait{500};
constexpr size_t FirstWaitRate = 960;
// A terminal known to answer: long enough for a 2400 bps line.
constexpr milliseconds AnsweringWait{2000};
constexpr size_t AnsweringWaitRate = 240;
// A held key has been let go once no key came for this long: several
// autorepeat intervals, with room for a link's jitter.
constexpr milliseconds HeldKeyPause{150};
// While a key stays held, the screen still moves on every so many round
// trips, and at least this often.
constexpr int HeldKeyRoundTrips = 20;
constexpr milliseconds HeldKeyFrames{8000};

milliseconds LineTime(size_t bytes, size_t rate) { return milliseconds(static_cast<long long>(bytes * 1000 / rate)); }

milliseconds Until(FramePacer::Time now, FramePacer::Time then) {
  if (now >= then) return milliseconds(0);
  return std::max(milliseconds(1), std::chrono::ceil<milliseconds>(then - now));
}

}  // namespace

std::string_view FramePacer::AfterFrame(Time now, size_t bytes, std::string_view request) {
  lastFrame_ = now;
  held_ = false;
  if (!asking_ || request.empty()) return {};
  awaiting_ = true;
  asked_ = now;
  giveUp_ = now + (answeredOnce_ ? AnsweringWait + LineTime(bytes, AnsweringWaitRate)
                                 : FirstWait + LineTime(bytes, FirstWaitRate));
  return request;
}

void FramePacer::Answered(Time now, int count) {
  if (count <= 0) return;
  // The longest of the last few: a small frame's quick answer does not
  // hide that a whole screen takes long on this link.
  if (awaiting_) roundTrip_ = std::max(std::chrono::duration_cast<milliseconds>(now - asked_), roundTrip_ * 3 / 4);
  // A late answer from a terminal given up on: it does answer after all.
  answeredOnce_ = true;
  asking_ = true;
  awaiting_ = false;
}

void FramePacer::KeyCame(Time now) {
  lastKey_ = now;
  if (awaiting_) held_ = true;
}

milliseconds FramePacer::HeldFrames() const { return std::min(HeldKeyFrames, roundTrip_ * HeldKeyRoundTrips); }

bool FramePacer::Holding(Time now) const {
  return held_ && now < lastKey_ + HeldKeyPause && now < lastFrame_ + HeldFrames();
}

bool FramePacer::MayDraw(Time now) {
  if (awaiting_ && now >= giveUp_) {
    awaiting_ = false;
    if (!answeredOnce_) asking_ = false;
  }
  return !awaiting_ && !Holding(now);
}

milliseconds FramePacer::Wait(Time now) const {
  if (awaiting_) return Until(now, giveUp_);
  if (!Holding(now)) return milliseconds(0);
  return Until(now, std::min(lastKey_ + HeldKeyPause, lastFrame_ + HeldFrames()));
}

}  // namespace velk
