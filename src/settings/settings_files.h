#pragma once
// Reading the settings files that start-up takes the settings from, each
// from its first line into `s`.
#include <filesystem>

#include "program/settings.h"
#include "recordfile/record_reader.h"
#include "settings/setting_fields.h"

namespace velk {

using SettingsReader = void (*)(RecordReader& in, Settings& s);

void ReadFightsFile(RecordReader& in, Settings& s);    // fights.dat
void ReadTimeFile(RecordReader& in, Settings& s);      // time.dat
void ReadLockedFile(RecordReader& in, Settings& s);    // locked.dat
void ReadCompPlayFile(RecordReader& in, Settings& s);  // compplay.dat

// Reads `name` from `dir` with `read`, if the file is there.
void ReadSettingsFileIfThere(const std::filesystem::path& dir, const char* name, SettingsReader read, Settings& s);

}  // namespace velk
