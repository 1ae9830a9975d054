#pragma once
#include "shell/program.h"

namespace velk {

void LoadMonsterFile(Program& p);
void SaveMonsterFile(Program& p);

}  // namespace velk
