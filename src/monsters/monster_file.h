#pragma once
#include "program/program.h"

namespace velk {

void LoadMonsterFile(Program& p);
void SaveMonsterFile(Program& p);

}  // namespace velk
