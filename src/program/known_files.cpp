#include "program/known_files.h"

#include "program/steady_read.h"
#include "recordfile/file_system.h"

namespace velk {

void ReadKnownFile(Program& p, const std::string& name, const std::function<void(RecordReader&)>& parse) {
  KnownFile& known = p.knownFiles[name];
  ReadSteady(
      [&] {
        known = KnownFile{true, ReadFileBytes(p.gameDir, name)};
        return known.bytes;
      },
      [&](const std::string& bytes) { parse(*ReaderOver(p, name, bytes)); }, p.platform.patience);
}

std::unique_ptr<RecordReader> ReaderOver(const Program& p, const std::string& name, const std::string& bytes) {
  return std::make_unique<RecordReader>(RecordReader::InMemory{}, bytes, ResolveName(p.gameDir, name));
}

void WriteKnownFile(Program& p, const std::string& name, const std::function<void(RecordWriter&)>& format) {
  RecordWriter out(p.gameDir, name);
  std::string written;
  out.CopyTo(&written);
  if (p.lastLook) out.LookLastBeforeRename(p.lastLook);
  format(out);
  out.Commit();
  p.knownFiles[name] = KnownFile{true, std::move(written)};
}

}  // namespace velk
