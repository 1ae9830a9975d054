#include "settings/setting_fields.h"

#include "base/number_text.h"

namespace velk {

std::vector<const SettingField*> SettingsOf(SettingsFile file) {
  std::vector<const SettingField*> rows;
  for (const SettingField* f : SettingFields)
    if (f->File == file) rows.push_back(f);
  return rows;
}

std::string SettingShown(const SettingField& f, float value) {
  if (f.SpecialText != nullptr && value == f.Special) return f.SpecialText;
  if (f.OtherText != nullptr) return f.OtherText;
  return NumberText(value, SingleDigits);
}

std::string SettingScreenLabel(const SettingField& f) {
  std::string label = f.Label;
  if (f.Input == SettingInput::Count)
    label += " (" + std::to_string(static_cast<int>(f.Low)) + "-" + std::to_string(static_cast<int>(f.High)) + ")";
  return label + ": ";
}

float WrappedSetting(const SettingField& f, float value) {
  if (value != f.High + 1) return value;
  return f.SpecialText != nullptr ? f.Special : f.Low;
}

float SteppedSetting(const SettingField& f, float value) { return WrappedSetting(f, value + 1); }

void SetDefaultSettings(Settings& s) {
  for (const SettingField* f : SettingFields) s.*f->Value = f->Default;
}

}  // namespace velk
