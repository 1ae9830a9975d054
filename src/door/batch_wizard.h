#pragma once
#include "program/program.h"

namespace velk {

constexpr const char* BatchFileName = "velk2.bat";

void RunBatchFileWizard(Program& p);

}  // namespace velk
