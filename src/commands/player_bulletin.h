#pragma once
// The score bulletin: the top players by one statistic, laid out for a BBS
// to show callers, as plain code page 437 text or with ANSI colours of the
// ANSI.SYS kind (SGR only), CR LF line ends, no line wider than 79 columns
// (a client wraps at once on the 80th and would show an empty line after).
#include <span>
#include <string>
#include <string_view>

#include "program/player_fields.h"
#include "program/settings.h"

namespace velk {

enum class BulletinStyle { Text, Ansi };

// A statistic a bulletin can rank by: a player field with a heading, named
// on the command line as the export names its column.
using BulletinField = PlayerField;

// In file order.
std::span<const BulletinField> BulletinFields();
// By name, without regard to letter case; null for none.
const BulletinField* BulletinFieldNamed(std::string_view name);

constexpr int DefaultBulletinTop = 10;

// The players ranked `top` or better by `by`, equal values sharing a rank
// and keeping roster order (so a tie at the cut is listed whole), players
// hidden from browsing left out.
std::string PlayerBulletin(const PlayerRoster& r, const Settings& s, BulletinStyle style, int top,
                           const BulletinField& by);

}  // namespace velk
