#pragma once
#include "program/program.h"

namespace velk {

// Writes locked.dat by its rule, then player.dat, monster.dat and fights.dat
// as their flags ask.
void SaveAll(Program& p);

// The player file's step of SaveAll, with every rule it applies to a file
// (a file changed on disk since it was read is not overwritten unasked).
void SavePlayerFile(Program& p);

}  // namespace velk
