#pragma once
#include "program/program.h"

namespace velk {

// Writes locked.dat by its rule, then player.dat, monster.dat and fights.dat
// as their flags ask.
void SaveAll(Program& p);

}  // namespace velk
