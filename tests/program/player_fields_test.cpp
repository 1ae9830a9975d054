#include <gtest/gtest.h>

#include <set>

#include "program/player_fields.h"

namespace velk::test {
namespace {

// The import finds a column by its name, and the merge and the change log
// tell a player's values apart by their labels: two alike would be taken
// for one.
TEST(PlayerFields, NamesAndLabelsTellFieldsApart) {
  std::set<std::string> names;
  for (const PlayerField& field : PlayerFields()) {
    EXPECT_TRUE(names.insert(field.name).second) << field.name;
    EXPECT_EQ(PlayerFieldNamed(field.name), &field) << field.name;
  }
  std::set<std::string> labels;
  for (const PlayerValue& value : PlayerLogValues())
    EXPECT_TRUE(labels.insert(PlayerValueLabel(value)).second) << PlayerValueLabel(value);
  EXPECT_EQ(PlayerFieldNamed("Status flags"), nullptr);
}

}  // namespace
}  // namespace velk::test
