#pragma once
// The merge rule for the settings files' single values.
#include <string>

#include "base/number_text.h"
#include "program/merge.h"

namespace velk {

// One setting of `file` merged three ways into `edited`; a value the other
// program changed counts in the report.
inline void MergeSetting(float base, float& edited, float disk, const char* field, const char* file,
                         const AskKeepOurs& ask, MergeReport& report) {
  if (disk != base) ++report.changedThere;
  edited = MergeValue(base, edited, disk, ask, [&] {
    return Conflict{file, field, NumberText(edited, SingleDigits), NumberText(disk, SingleDigits)};
  });
}

}  // namespace velk
