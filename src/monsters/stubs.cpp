// Placeholder until the monster editor is built; replaced by the real sources.
#include "monsters/monster_editor.h"
#include "monsters/monster_file.h"

namespace velk {
void LoadMonsterFile(Program&) {}
void SaveMonsterFile(Program&) {}
void RunMonsterEditor(Program&) {}
void DrawMonsterEditor(Program&) {}
}  // namespace velk
