// RecordReader on arbitrary bytes, with a sequence of reads chosen by the
// input, against the in-memory model reader: every value, every end-of-file
// answer and the point where a read runs past the end must agree, and the
// only error is 62.
//
// Input: byte 0 selects the layout (0xF0-0xFF: the bytes are placed so that
// the reader's 64 KiB buffer ends `byte0 & 0x0F` bytes into them, behind one
// long line read first; rare, as such an input is slow); byte 1 the number of reads (mod 48); one byte per
// read (mod 4: number, string, line, end test); the rest is the file.
#include <cstring>

#include "base/number_text.h"
#include "fuzz_support.h"
#include "model_reader.h"
#include "recordfile/record_reader.h"

using namespace velk;
using namespace velk::fuzz;

namespace {

// The reader's buffer size (record_reader.cpp); a different size only
// moves the boundary away from the bytes the input controls.
constexpr size_t ReaderBuffer = 64 * 1024;

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char ch : s) {
    if (ch >= 0x20 && ch < 0x7F && ch != '\\') {
      out += static_cast<char>(ch);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

void SameText(const std::string& real, const std::optional<std::string>& model, const char* what) {
  Check(model.has_value(), std::string(what) + ": the reader returned \"" + Printable(real) + "\" past the end");
  Check(real == *model,
        std::string(what) + ": reader \"" + Printable(real) + "\", model \"" + Printable(*model) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool straddle = data[0] >= 0xF0;
  const size_t offset = data[0] & 0x0F;
  size_t opCount = data[1] % 48;
  if (opCount > size - 2) opCount = size - 2;
  const uint8_t* ops = data + 2;
  std::string body(reinterpret_cast<const char*>(data + 2 + opCount), size - 2 - opCount);

  // The long line is the same for every input: it is made once, and the
  // model reads only what follows it.
  static const std::string longLine(ReaderBuffer, 'x');
  const std::string_view prefix = std::string_view(longLine).substr(0, ReaderBuffer - offset - 2);

  const fs::path& dir = ScratchDir();
  WriteFile(dir / "record.dat", straddle ? std::string(prefix) + "\r\n" + body : body);
  ModelReader model(body);
  // Each read is made on the model first; where the model runs past the end,
  // the reader must stop with error 62 at the same read.
  bool modelPastEnd = false;
  try {
    RecordReader in(dir, "record.dat");
    if (straddle) Check(in.ReadLineField() == prefix, "the long first line reads wrong");
    for (size_t i = 0; i < opCount; ++i) {
      switch (ops[i] % 4) {
        case 0: {
          auto field = model.NumberField();
          modelPastEnd = !field;
          double value = in.ReadNumberField();
          Check(field.has_value(), "ReadNumberField read past the end");
          double expected = TextToNumber(*field);
          Check(std::memcmp(&value, &expected, sizeof value) == 0, "ReadNumberField gave " + std::to_string(value) +
                                                                       ", the model's field \"" + Printable(*field) +
                                                                       "\" is " + std::to_string(expected));
          break;
        }
        case 1: {
          auto field = model.StringField();
          modelPastEnd = !field;
          SameText(in.ReadStringField(), field, "ReadStringField");
          break;
        }
        case 2: {
          auto line = model.LineField();
          modelPastEnd = !line;
          SameText(in.ReadLineField(), line, "ReadLineField");
          break;
        }
        default:
          Check(in.AtEndOfFile() == model.AtEndOfFile(), "AtEndOfFile differs from the model");
          break;
      }
    }
    // The rest, line by line, must agree too and end where the model ends.
    modelPastEnd = false;
    while (!in.AtEndOfFile()) {
      auto line = model.LineField();
      SameText(in.ReadLineField(), line, "ReadLineField (rest)");
    }
    Check(model.AtEndOfFile(), "the reader ended before the model");
  } catch (const FatalError& e) {
    CheckErrorNumber(e, {InputPastEnd});
    Check(modelPastEnd, "error 62 where the model still reads a value");
  }
  return 0;
}
