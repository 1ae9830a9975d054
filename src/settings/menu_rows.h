#pragma once
// A screen's menu as one table of rows: each row is drawn, handled and
// listed on the help page from its one entry; a setting's row takes its
// label, value, help line and input from the setting's own row.
#include <span>
#include <string_view>

#include "program/program.h"
#include "settings/setting_fields.h"

namespace velk {

struct MenuRow {
  const char* Key;
  const SettingField* Setting = nullptr;  // a setting's row; else the three below
  const char* Label = nullptr;
  const char* Help = nullptr;
  void (*Run)(Program&) = nullptr;
  bool RestoresDefaults = false;  // puts the screen's settings back to their defaults
};

constexpr MenuRow SettingRow(const char* key, const SettingField& f) { return {.Key = key, .Setting = &f}; }
constexpr MenuRow CommandRow(const char* key, const char* label, const char* help, void (*run)(Program&)) {
  return {.Key = key, .Label = label, .Help = help, .Run = run};
}

// The key that puts every setting of the screen back to its default; its
// help line names the defaults.
constexpr MenuRow DefaultsRow(const char* key, const char* label) {
  return {.Key = key, .Label = label, .RestoresDefaults = true};
}

// The rows, a line each from where the cursor is; the cursor stays after
// the last row's text, in white.
void DrawMenuRows(Console& c, const Settings& s, std::span<const MenuRow> rows);
// Runs the row of `key`; a key no row has does nothing.
void RunMenuRow(Program& p, std::span<const MenuRow> rows, std::string_view key);
// The help page of the screen titled `title`: a line a row, then the help
// keys themselves.
void ShowMenuHelp(Console& c, std::string_view title, std::span<const MenuRow> rows);
// The setting's key pressed: a change pending, and the value stepped on or
// typed in.
void ChangeSetting(Program& p, const SettingField& f);

}  // namespace velk
