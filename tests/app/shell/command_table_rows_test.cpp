// Every area's declarations, as the wired program registers them, agree with
// their rows of the command table: a declaration that named another command's
// record type, or gave its command other flags, would take that row silently.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "support/wired_process.h"

using namespace bw::scriptcore;

namespace command_table_rows_test {
namespace {

bool same_name(const char* a, const char* b) {
  return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

TEST(CommandTableRows, EveryRegisteredDeclarationAgreesWithItsRow) {
  bwtest::WireProcess();
  int registered = 0;
  for (const ScriptCommandDecl& decl : script_command_decls()) {
    const int32_t place = script_command_list_place(decl);
    if (place < 0) continue;
    const ScriptCommandDecl& row = script_command_list()[size_t(place)];
    if (decl.entries.play != nullptr) ++registered;
    const std::string what = row.name != nullptr ? row.name : std::to_string(row.type);
    EXPECT_TRUE(same_name(decl.name, row.name)) << what;
    EXPECT_TRUE(same_name(decl.second_name, row.second_name)) << what;
    EXPECT_EQ(decl.variant, row.variant) << what;
    EXPECT_EQ(decl.second_variant, row.second_variant) << what;
    EXPECT_EQ(decl.flags, row.flags) << what;
    EXPECT_EQ(decl.wide, row.wide) << what;
    EXPECT_EQ(decl.play_options, row.play_options) << what;
  }
  // The built commands play; the rest keep their rows without entries.
  EXPECT_GT(registered, 300);
}

}  // namespace
}  // namespace command_table_rows_test
