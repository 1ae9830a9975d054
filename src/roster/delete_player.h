#pragma once
#include <string>

#include "program/program.h"

namespace velk {

void DeletePlayer(Program& p);
// Rewrites messages.dat without the messages addressed to `alias`.
void PurgePlayerMessages(Program& p, const std::string& alias);

}  // namespace velk
