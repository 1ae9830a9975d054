#include "settings/menu_rows.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "console/help_page.h"

namespace velk {

namespace {

void RestoreDefaults(Program& p, std::span<const MenuRow> rows) {
  p.flags.changesPending = true;
  for (const MenuRow& row : rows)
    if (row.Setting != nullptr) p.settings.*row.Setting->Value = row.Setting->Default;
}

// "back to the default values, 15 and Random (1-6)": each setting of the
// screen at its default, as the screen shows it.
std::string DefaultsHelp(std::span<const MenuRow> rows) {
  std::string help = "back to the default values";
  const char* glue = ", ";
  for (const MenuRow& row : rows) {
    if (row.Setting == nullptr) continue;
    std::string shown = SettingShown(*row.Setting, row.Setting->Default);
    shown.erase(0, shown.find_first_not_of(' '));
    shown.erase(shown.find_last_not_of(' ') + 1);
    help += glue + shown;
    glue = " and ";
  }
  return help;
}

}  // namespace

void DrawMenuRows(Console& c, const Settings& s, std::span<const MenuRow> rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const MenuRow& row = rows[i];
    if (i > 0) c.NewLine();
    if (row.Setting == nullptr) {
      c.PrintMenuLine(row.Key, row.Label);
      continue;
    }
    c.PrintMenuLine(row.Key, SettingScreenLabel(*row.Setting));
    c.PrintText(SettingShown(*row.Setting, s.*row.Setting->Value));
  }
}

void RunMenuRow(Program& p, std::span<const MenuRow> rows, std::string_view key) {
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& r) { return key == r.Key; });
  if (row == rows.end()) return;
  if (row->Setting != nullptr) {
    ChangeSetting(p, *row->Setting);
  } else if (row->RestoresDefaults) {
    RestoreDefaults(p, rows);
  } else {
    row->Run(p);
  }
}

void ShowMenuHelp(Console& c, std::string_view title, std::span<const MenuRow> rows) {
  const std::string defaultsHelp = DefaultsHelp(rows);
  std::vector<HelpEntry> entries;
  for (const MenuRow& row : rows) {
    const char* help = row.Setting != nullptr ? row.Setting->Help : row.Help;
    entries.push_back({row.Key, row.RestoresDefaults ? defaultsHelp.c_str() : help});
  }
  entries.push_back({"F1, ?", "this help"});
  ShowHelp(c, std::string(title) + " Help", entries);
}

void ChangeSetting(Program& p, const SettingField& f) {
  p.flags.changesPending = true;
  float& value = p.settings.*f.Value;
  if (f.Input != SettingInput::Typed) {
    value = SteppedSetting(f, value);
    return;
  }
  Console& c = p.console;
  c.NewLine();
  c.SetColor(13);
  value = ToSingle(TextToNumber(c.PromptLine(f.Prompt)));
}

}  // namespace velk
