#include "door/batch_wizard.h"

#include "door/dos_path.h"
#include "door/drop_files.h"
#include "recordfile/file_system.h"
#include "recordfile/record_writer.h"

namespace velk {

namespace {

void Say(Console& c, std::string_view text) {
  c.PrintText(text);
  c.NewLine();
}

// Asks until the answer is not empty; Enter alone asks again.
std::string AskUntilAnswered(Console& c, bool emptyLineFirst, std::string_view question, std::string_view hint) {
  for (;;) {
    if (emptyLineFirst) c.NewLine();
    c.SetColor(3);
    Say(c, question);
    c.SetColor(7);
    Say(c, hint);
    c.SetColor(10);
    std::string answer = c.PromptLine("-> ");
    if (!answer.empty()) return answer;
  }
}

std::string WithBackslash(std::string path) {
  if (path.back() != '\\') path += '\\';
  return path;
}

// DOS finds only 8.3 names: a longer one in the batch file makes its copy
// fail and leaves the session in the wrong directory. Each is pointed out
// before the file is written; true when there is none or Y writes it anyway.
bool DosCanUse(Console& c, const std::string& bbsPath, const std::string& gameDir, const std::string& dropFile) {
  const struct {
    const std::string& path;
    const char* what;
  } parts[] = {{bbsPath, "BBS path"}, {gameDir, "game directory"}, {dropFile, "drop file"}};
  bool any = false;
  c.SetColor(12);
  for (const auto& part : parts) {
    for (const std::string& name : NonDosNames(part.path)) {
      Say(c, "Not a DOS 8.3 name: " + name + " (" + part.what + ")");
      any = true;
    }
  }
  if (!any) return true;
  Say(c, "DOS cannot use it.  Write VELK2.BAT anyway? (y/N) ");
  return c.WaitKey() == "Y";
}

}  // namespace

void RunBatchFileWizard(Program& p) {
  Console& c = p.console;
  c.ClearScreen();
  c.SetColor(13);
  Say(c, "This will create a batch file for your BBS to run VELK with.");
  Say(c, "Continue? (Y/n)");
  if (c.WaitKey() == "N") return;

  std::string answer = AskUntilAnswered(c, true, "What is the path to your BBS software?", "i.e. C:\\BBS\\");
  // bbsPath is what the batch file says; bbsDir is where it is on this disk.
  std::string bbsPath;
  std::filesystem::path bbsDir;
  if (IsDosForm(answer)) {
    bbsPath = WithBackslash(answer);
    bbsDir = HostPathOfDos(bbsPath, p.gameDir);
  } else {
    bbsDir = std::filesystem::path(answer).is_absolute() ? std::filesystem::path(answer) : p.gameDir / answer;
    bbsPath = WithBackslash(DosFormOf(bbsDir));
  }

  if (FileExists(bbsDir, BatchFileName)) {
    c.SetColor(12);
    Say(c, "VELK2.BAT already exists!  Do you want to overwrite it? (y/N) ");
    if (c.WaitKey() != "Y") return;
  }

  const std::string gameDir = DosFormOf(p.gameDir);
  std::string dropFile = AskUntilAnswered(c, false, "What is the name of your dropfile?",
                                          "i.e. dorinfo1.def (or door.sys, no others supported yet)");
  std::string gameDropFile = WithBackslash(gameDir) + dropFile;
  if (!DosCanUse(c, bbsPath, gameDir, dropFile)) return;

  RecordWriter out(bbsDir, BatchFileName);
  out.WriteTextLine("@echo off");
  out.WriteTextLine("copy " + bbsPath + dropFile + " " + gameDropFile);
  out.WriteTextLine("cd " + gameDir);
  out.WriteTextLine(GameExecutableName);
  out.WriteTextLine("cd " + bbsPath);
  out.Commit();

  c.SetColor(3);
  c.NewLine();
  Say(c, "A batch file called VELK2.BAT has been created and placed in:");
  c.SetColor(11);
  Say(c, bbsPath);
  c.SetColor(3);
  Say(c, "You will need to configure your BBS software to call VELK2.BAT.");
  Say(c, "Press any key to continue...");
  c.WaitKey();
}

}  // namespace velk
