// The list of declared names nobody has bound: sorted, each name once, however
// often and in whatever order the families declared it.
#include "app/menus/NamedEntryPoints.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Quarn::Brushwerk::Menus;

class NamedEntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_named_entry_points_for_tests(); }
  void TearDown() override { reset_named_entry_points_for_tests(); }
};

TEST_F(NamedEntryPointsTest, UnboundNamesAreListedSortedAndOnce) {
  declare_named_entry_points({"zoom_dialog", "alpha_mode", "middle_entry"});
  declare_named_entry_points({"alpha_mode"});
  register_named_entry_point("middle_entry", [](const EntryArguments&) { return 0; });
  EXPECT_EQ(unbound_named_entry_points(), (std::vector<std::string>{"alpha_mode", "zoom_dialog"}));
  // Unbinding puts the name back on the list.
  register_named_entry_point("middle_entry", NamedEntryPoint());
  EXPECT_EQ(unbound_named_entry_points(),
            (std::vector<std::string>{"alpha_mode", "middle_entry", "zoom_dialog"}));
}

TEST_F(NamedEntryPointsTest, WiringAgainAndAgainKeepsOneOfEachName) {
  static constexpr std::string_view kNames[] = {"run_c", "run_a", "run_b"};
  for (int pass = 0; pass < 2000; ++pass) declare_named_entry_points(kNames);
  EXPECT_EQ(unbound_named_entry_points(), (std::vector<std::string>{"run_a", "run_b", "run_c"}));
}

}  // namespace
