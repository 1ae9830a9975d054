#pragma once
// The settings the sysop edits, one row each: where the value lives, the
// file that holds it, the names the screens, the log, the merge and the
// export give it, its range, its default and its help line. The screens,
// the readers and writers, the merge, the log and the export all loop over
// these rows; a screen's own row table only adds the key.
#include <string>
#include <vector>

#include "program/settings.h"

namespace velk {

// The files whose values the sysop edits (time.dat and compplay.dat are
// only read).
enum class SettingsFile { Fights, Locked };

// What the setting's key does.
enum class SettingInput {
  Count,   // one more each press; the screen shows the range Low-High
  Switch,  // one more each press, shown by its texts
  Typed,   // a number typed in at Prompt
};

struct SettingField {
  SettingsFile File;
  float Settings::*Value;
  const char* Name;   // as the export names it
  const char* Label;  // as the screen, the log and a merge conflict name it
  SettingInput Input;
  // The one more after High is Special where the setting has one, else Low;
  // a value from the file outside the range counts on until it meets High+1.
  float Low = 0, High = 0;
  float Default = 0;
  const char* SpecialText = nullptr;  // how Special is shown; nullptr: no value is special
  float Special = 0;
  const char* OtherText = nullptr;  // how every other value is shown; nullptr: as a number
  const char* Prompt = nullptr;     // for a typed setting
  bool MayBeMissing = false;        // a file that ends before it leaves it as it was
  const char* Help = "";            // the key's line on its screen's help page
};

// In file order within each file; the export's order.
inline constexpr SettingField ForestFightsSetting{
    .File = SettingsFile::Fights,
    .Value = &Settings::forestFightsPerDay,
    .Name = "forestFightsPerDay",
    .Label = "Forest fights per day",
    .Input = SettingInput::Count,
    .Low = 5,
    .High = 45,
    .Default = 15,
    .Help = "forest fights per day, one more each press: 5 to 45, then 5 again",
};
inline constexpr SettingField PlayerFightsSetting{
    .File = SettingsFile::Fights,
    .Value = &Settings::playerFightsPerDay,
    .Name = "playerFightsPerDay",
    .Label = "Player fights per day",
    .Input = SettingInput::Count,
    .Low = 0,
    .High = 10,
    .Default = -1,
    .SpecialText = "Random (1-6)",
    .Special = -1,
    .Help = "player fights per day: Random (1-6), 0 to 10, then Random again",
};
inline constexpr SettingField LockedBaudSetting{
    .File = SettingsFile::Locked,
    .Value = &Settings::lockedBaud,
    .Name = "lockedBaud",
    .Label = "Locked Baud",
    .Input = SettingInput::Typed,
    .SpecialText = "None",
    .Special = 0,
    .Prompt = "Enter locked baud rate: ",
    .Help = "type the locked baud rate (0, or nothing: None)",
};
inline constexpr SettingField FossilSetting{
    .File = SettingsFile::Locked,
    .Value = &Settings::fossilEnabled,
    .Name = "fossilEnabled",
    .Label = "Fossil Enabled",
    .Input = SettingInput::Switch,
    .Low = 0,
    .High = 1,
    .SpecialText = "No",
    .Special = 0,
    .OtherText = "Yes",
    .MayBeMissing = true,
    .Help = "switch the FOSSIL driver on or off",
};

inline constexpr const SettingField* SettingFields[] = {&ForestFightsSetting, &PlayerFightsSetting, &LockedBaudSetting,
                                                        &FossilSetting};

// The rows of one file, in file order.
std::vector<const SettingField*> SettingsOf(SettingsFile file);

// The value as a screen shows it.
std::string SettingShown(const SettingField& f, float value);
// The label as a screen shows it before the value: "Forest fights per day
// (5-45): ".
std::string SettingScreenLabel(const SettingField& f);
// A value that has just met High+1 goes round to the start of the cycle.
float WrappedSetting(const SettingField& f, float value);
// One more, gone round where it met High+1.
float SteppedSetting(const SettingField& f, float value);

// Every setting at its default.
void SetDefaultSettings(Settings& s);

}  // namespace velk
