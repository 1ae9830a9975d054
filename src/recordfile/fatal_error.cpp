/*
 * Turns errno values into numbered errors and those numbers into the message a user reads.
 * ThrowFatal throws a number with its operation and file name, and FatalErrorText formats the
 * caught error, taking the wording from ErrorNumberText.
 */
#include "recordfile/fatal_error.h"

#include <cerrno>
#include <string>

namespace velk {

// ENOENT alone cannot tell a missing file from a missing folder, so the caller must find out which
// and pass it in; other errno values ignore the flag.
int ErrorNumberFromErrno(int err, bool directoryMissing) {
  switch (err) {
    case ENOENT:
      return directoryMissing ? PathNotFound : FileNotFound;
    case ENOTDIR:
    case ELOOP:
      return PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case EISDIR:
    case EBUSY:
      return PathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DiskFull;
    case ENAMETOOLONG:
      return 64;  // bad file name
    case EMFILE:
    case ENFILE:
      return 67;  // too many files
    case EXDEV:
      return 74;  // rename across disks
    case ENOMEM:
      return 7;   // out of memory
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return 71;  // disk not ready
    default:
      // EIO and every failure without a closer match: the device did not
      // do what was asked.
      return DeviceIoError;
  }
}

// A number newly returned above needs a case here too, or it prints as "Unprintable error".
const char* ErrorNumberText(int number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 71: return "Disk not ready";
    case 74: return "Rename across disks";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

void ThrowFatal(int number, std::string operation, std::string fileName, int line) {
  throw FatalError{number, std::move(operation), std::move(fileName), line};
}

std::string FatalErrorText(const FatalError& e) {
  std::string text = "velkedit: Error " + std::to_string(e.number) + " (" + ErrorNumberText(e.number) + ")";
  if (!e.operation.empty()) text += " in " + e.operation;
  if (!e.fileName.empty()) text += ": " + e.fileName;
  if (e.line > 0) text += ", line " + std::to_string(e.line);
  return text;
}

}  // namespace velk
