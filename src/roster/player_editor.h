#pragma once
// The player editor (main-menu key P): one player's fields and the keys
// that change them.
#include "program/program.h"

namespace velk {

// The screen's title, its leading blanks part of it; its help page has the
// same with " Help".
constexpr const char* PlayerEditorTitle = "                   Velkmoor Player Editor";

void DrawPlayerEditor(Program& p);
void RunPlayerEditor(Program& p);

}  // namespace velk
