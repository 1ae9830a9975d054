#pragma once
// The two edges of the console: where keys come from and where the screen
// goes. The terminal backend implements both; tests use a scripted keyboard
// and no display.
#include <string>
#include <string_view>

namespace velk {

struct Screen;

// A DOS key: one byte, or two bytes (0 and the PC scan code) for an
// extended key. Never empty.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual std::string ReadKey() = 0;
  // While on, keys answer a question asked from the size notice: a
  // terminal too small for the screen shows the question and lets them
  // through instead of dropping them.
  virtual void AnswerFromNotice(bool on) { (void)on; }
  // Whether a whole key has come that is not read yet.
  virtual bool KeyWaiting() { return false; }
};

// Thrown by ReadKey when Q is pressed while the terminal is too small for
// the screen: the program ends as Q on the main menu ends it.
struct SizeNoticeQuit {};

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the screen (only what changed).
  virtual void Show(const Screen& screen) = 0;
};

// Scan codes the system compares with.
namespace scan {
constexpr char Up = 0x48, Down = 0x50, Left = 0x4B, Right = 0x4D;
constexpr char Home = 0x47, End = 0x4F, PageUp = 0x49, PageDown = 0x51;
constexpr char F1 = 0x3B;
}  // namespace scan
inline std::string ExtendedKey(unsigned char scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

// One-byte keys the system compares with.
constexpr char EnterKey = '\r', BackspaceKey = '\b', EscKey = 0x1B;
// Ends a data file wherever it stands, so a typed answer never holds it.
constexpr char CtrlZKey = 0x1A;
inline bool IsKey(std::string_view key, char byte) { return key.size() == 1 && key[0] == byte; }

}  // namespace velk
