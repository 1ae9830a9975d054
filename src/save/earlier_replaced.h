#pragma once
// A node that opened a data file before an earlier run of the editor saved
// over it goes on writing into the old file after that run has ended, and
// no one reads it. This run finds such files through the node's open
// descriptor and holds them as it holds the files its own saves replace,
// so each save takes in what is written there from now on.
#include <vector>

#include "program/program.h"

namespace velk {

// Every process that holds open a file of the game directory that was
// replaced (this run's saves' or an earlier run's), named by its file, from
// what the scan `found`. The files of an earlier run that a save writes,
// and that this user may read, are held from now on; what they hold now is
// what memory takes them from.
std::vector<FileHolder> HoldFilesReplacedEarlier(Program& p, const std::vector<ReplacedHolding>& found);

}  // namespace velk
