/*
 * Turns system failures into the numbered errors the program reports, throws them and words them.
 * ErrorNumberFromErrno folds many errno values into a few numbers, ThrowFatal carries a number
 * with its context up the stack, and FatalErrorText builds the final line, taking the wording from
 * ErrorNumberText.
 */
#include "base/fatal_error.h"

#include <cerrno>
#include <string>

namespace velk {

// `directoryMissing` matters for ENOENT alone, which does not tell whether the file or a directory
// above it is absent; the caller has to find that out.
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
    // A quota or file size limit stops further writing just as a full disk does, so they share its
    // number.
    case EDQUOT:
    case EFBIG:
      return DiskFull;
    case ENAMETOOLONG:
      return BadFileName;
    case EMFILE:
    case ENFILE:
      return TooManyFiles;
    case EXDEV:
      return RenameAcrossDisks;
    case ENOMEM:
      return OutOfMemory;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return DiskNotReady;
    default:
      // EIO and every failure without a closer match: the device did not
      // do what was asked.
      return DeviceIoError;
  }
}

const char* ErrorNumberText(int number) {
  switch (number) {
    case IllegalFunctionCall:
      return "Illegal function call";
    case OutOfMemory:
      return "Out of memory";
    case SubscriptOutOfRange:
      return "Subscript out of range";
    case FileNotFound:
      return "File not found";
    case DeviceIoError:
      return "Device I/O error";
    case DiskFull:
      return "Disk full";
    case InputPastEnd:
      return "Input past end of file";
    case BadFileName:
      return "Bad file name";
    case TooManyFiles:
      return "Too many files";
    case DiskNotReady:
      return "Disk not ready";
    case RenameAcrossDisks:
      return "Rename across disks";
    case PathFileAccessError:
      return "Path/File access error";
    case PathNotFound:
      return "Path not found";
    // Reached by numbers outside the enum, such as the 0 of a default FatalError.
    default:
      return "Unprintable error";
  }
}

void ThrowFatal(int number, std::string operation, std::string fileName, int line) {
  // The values follow the field order of FatalError; swapping its two strings would still compile.
  throw FatalError{number, std::move(operation), std::move(fileName), line};
}

// Empty parts and a line of 0 are left out: number 53, operation "rename" and file "a.dat" give
// "velkedit: Error 53 (File not found) in rename: a.dat".
std::string FatalErrorText(const FatalError& e) {
  std::string text = "velkedit: Error " + std::to_string(e.number) + " (" + ErrorNumberText(e.number) + ")";
  if (!e.operation.empty()) text += " in " + e.operation;
  if (!e.fileName.empty()) text += ": " + e.fileName;
  if (e.line > 0) text += ", line " + std::to_string(e.line);
  return text;
}

}  // namespace velk
