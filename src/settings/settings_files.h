#pragma once
// Reading the settings files that start-up takes the settings from, each
// from its first line into `s`.
#include "recordfile/record_reader.h"
#include "settings/settings.h"

namespace velk {

void ReadFightsFile(RecordReader& in, Settings& s);     // fights.dat
void ReadTimeFile(RecordReader& in, Settings& s);       // time.dat
void ReadLockedFile(RecordReader& in, Settings& s);     // locked.dat
void ReadCompPlayFile(RecordReader& in, Settings& s);   // compplay.dat

}  // namespace velk
