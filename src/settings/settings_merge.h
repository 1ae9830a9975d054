#pragma once
// The merge rule for the settings files' single values.
#include <string>

#include "base/number_text.h"
#include "program/merge.h"
#include "settings/setting_fields.h"

namespace velk {

// The settings of `file` (named `fileName`) merged three ways into
// `edited`; each value the other program changed counts in the report.
inline void MergeSettings(SettingsFile file, const char* fileName, const Settings& base, Settings& edited,
                          const Settings& disk, const AskKeepOurs& ask, MergeReport& report) {
  for (const SettingField* f : SettingsOf(file)) {
    float& ours = edited.*f->Value;
    const float there = disk.*f->Value;
    if (there != base.*f->Value) ++report.changedThere;
    ours = MergeValue(base.*f->Value, ours, there, ask, [&] {
      return Conflict{fileName, f->Label, NumberText(ours, SingleDigits), NumberText(there, SingleDigits)};
    });
  }
}

}  // namespace velk
