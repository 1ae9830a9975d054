// Placeholder until the player editor is built; replaced by the real sources.
#include "roster/delete_player.h"
#include "roster/player_editor.h"

namespace velk {
void ShowMaintenanceWarning(Program&) {}
void DrawPlayerEditor(Program&) {}
void RunPlayerEditor(Program&) {}
void DeletePlayer(Program&) {}
void PurgePlayerMessages(Program&, const std::string&) {}
}  // namespace velk
