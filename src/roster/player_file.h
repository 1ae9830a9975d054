#pragma once
#include "program/program.h"

namespace velk {

void CreateEmptyPlayerFile(Program& p);
void LoadRoster(Program& p);
void SaveRoster(Program& p);

}  // namespace velk
