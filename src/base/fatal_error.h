#pragma once
// The one error report of the system: a number in the classic BASIC
// numbering, plus where it happened. Thrown from wherever the failure is met
// and reported once, by main.
#include <string>

namespace velk {

enum ErrorNumber : int {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  FileNotFound = 53,
  DeviceIoError = 57,
  DiskFull = 61,
  InputPastEnd = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DiskNotReady = 71,
  RenameAcrossDisks = 74,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

struct FatalError {
  int number = 0;
  std::string operation;  // for example "open for reading", "rename"
  std::string fileName;   // may be empty when no file is involved
  int line = 0;           // the line of the file where reading stopped; 0: none
};

// The error number for an errno value met during `operation` on a file.
// ENOENT on the file itself is 53, ENOENT/ENOTDIR on a directory part is 76.
int ErrorNumberFromErrno(int err, bool directoryMissing);

// A short English text for an error number, used on standard error.
const char* ErrorNumberText(int number);

[[noreturn]] void ThrowFatal(int number, std::string operation, std::string fileName = {}, int line = 0);

// The report's one line for standard error: "velkedit: Error 62 (Input past
// end of file) in read: player.dat, line 22".
std::string FatalErrorText(const FatalError& e);

}  // namespace velk
