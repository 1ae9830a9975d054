#include "shell/fatal_report.h"

#include <string>

namespace velk {

void ShowFatalError(Console& console, const FatalError& e) {
  console.SetColor(7);
  console.NewLine();
  console.PrintText("Error " + std::to_string(e.number));
}

}  // namespace velk
