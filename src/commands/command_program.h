#pragma once
// The Program a command runs the editor's routines on. There is no terminal:
// a routine that would ask the operator something (the save's question about
// a file changed on disk) ends the command with QuestionWithoutTerminal.
#include <filesystem>
#include <string>

#include "console/console.h"
#include "program/program.h"

namespace velk {

struct QuestionWithoutTerminal {};

class NoTerminal : public KeySource {
 public:
  std::string ReadKey() override { throw QuestionWithoutTerminal{}; }
};

struct CommandProgram {
  CommandProgram(const std::filesystem::path& dir, const Platform& platform) : program(console, dir, platform) {}
  NoTerminal keys;
  Console console{keys, nullptr};
  Program program;
};

}  // namespace velk
