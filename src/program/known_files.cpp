#include "program/known_files.h"

#include "recordfile/file_system.h"

namespace velk {

std::unique_ptr<RecordReader> ReadKnownFile(Program& p, const std::string& name) {
  KnownFile& known = p.knownFiles[name];
  known = KnownFile{true, ReadFileBytes(p.gameDir, name)};
  return ReaderOver(p, name, known.bytes);
}

std::unique_ptr<RecordReader> ReaderOver(const Program& p, const std::string& name, const std::string& bytes) {
  return std::make_unique<RecordReader>(RecordReader::InMemory{}, bytes, ResolveName(p.gameDir, name));
}

bool DiskMatchesKnown(const Program& p, const std::string& name) {
  auto known = p.knownFiles.find(name);
  if (known == p.knownFiles.end() || !known->second.exists) return false;
  const std::string_view bytes = known->second.bytes;
  RecordReader in(p.gameDir, name);
  size_t at = 0;
  for (std::string_view piece = in.Unread(); !piece.empty(); piece = in.Unread()) {
    if (piece != bytes.substr(at, piece.size())) return false;
    at += piece.size();
    in.Consume(piece.size());
  }
  return at == bytes.size();
}

void WriteKnownFile(Program& p, const std::string& name, const std::function<void(RecordWriter&)>& format) {
  RecordWriter out(p.gameDir, name);
  std::string written;
  out.CopyTo(&written);
  format(out);
  out.Commit();
  p.knownFiles[name] = KnownFile{true, std::move(written)};
}

}  // namespace velk
