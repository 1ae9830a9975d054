// Placeholder until the record files are built; replaced by the real sources.
#include <stdexcept>

#include "recordfile/fatal_error.h"
#include "recordfile/file_system.h"
#include "recordfile/number_text.h"
#include "recordfile/record_reader.h"
#include "recordfile/record_writer.h"

namespace velk {
namespace {
// Being noreturn, it lets the functions below that return a value end without a return statement.
// It throws std::logic_error, so a handler for FatalError does not take it.
[[noreturn]] void NotYet() { throw std::logic_error("record files not built yet"); }
}  // namespace
int ErrorNumberFromErrno(int, bool) { NotYet(); }
const char* ErrorNumberText(int) { NotYet(); }
// Works in full, unlike its neighbours: both strings are taken by value and moved into the
// FatalError thrown.
void ThrowFatal(int number, std::string operation, std::string fileName) {
  throw FatalError{number, std::move(operation), std::move(fileName)};
}
std::string NumberText(double, int) { NotYet(); }
double TextToNumber(std::string_view) { NotYet(); }
int RoundToInt32(double) { NotYet(); }
fs::path ResolveName(const fs::path&, std::string_view) { NotYet(); }
bool FileExists(const fs::path&, std::string_view) { NotYet(); }
void DeleteFile(const fs::path&, std::string_view) { NotYet(); }
void RenameOver(const fs::path&, std::string_view, std::string_view) { NotYet(); }
bool IsReadOnly(const fs::path&) { NotYet(); }
RecordReader::RecordReader(const std::filesystem::path&, std::string_view) { NotYet(); }
// The constructor above throws, so no object it starts is ever complete and this destructor does
// not run for it.
RecordReader::~RecordReader() = default;
double RecordReader::ReadNumberField() { NotYet(); }
std::string RecordReader::ReadStringField() { NotYet(); }
std::string RecordReader::ReadLineField() { NotYet(); }
bool RecordReader::AtEndOfFile() { NotYet(); }
// Returns quietly instead of throwing, so a call to it changes nothing.
void RecordReader::Close() {}
RecordWriter::RecordWriter(const std::filesystem::path&, std::string_view) { NotYet(); }
// Defaulted, so it only destroys the members: no descriptor is closed and no temporary file
// removed here. The constructor above throws before either could exist.
RecordWriter::~RecordWriter() = default;
void RecordWriter::WriteNumber(double, int) { NotYet(); }
void RecordWriter::WriteText(std::string_view) { NotYet(); }
void RecordWriter::WriteZoneGap() { NotYet(); }
void RecordWriter::EndRecordLine() { NotYet(); }
void RecordWriter::Commit() { NotYet(); }
}  // namespace velk
