#include "save/setback.h"

#include <new>
#include <string>

#include "base/fatal_error.h"
#include "save/save.h"
#include "save/save_dialogue.h"

namespace velk {

namespace {

// The report's line without the program's name, which the screen needs not.
std::string ErrorLine(const FatalError& e) {
  const std::string text = FatalErrorText(e);
  const std::string prefix = "velkedit: ";
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

bool RunOrReport(Program& p, const std::function<void()>& step, std::string_view afterwards) {
  std::string error;
  try {
    step();
    return true;
  } catch (const SaveCancelled&) {
    return false;  // the sysop's own answer: nothing to report
  } catch (const FatalError& e) {
    error = ErrorLine(e);
  } catch (const std::bad_alloc&) {
    error = ErrorLine(FatalError{OutOfMemory, "", "", 0});
  }
  const int color = p.console.Color();
  SaveDialogue(p.console).Setback(error, afterwards);
  p.console.SetColor(color);
  return false;
}

}  // namespace velk
