// The plug-in brush method registry, its locks and the brush suite handed to
// plug-ins.
#include "app/brushes/BrushPluginRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/CurrentBrush.h"

namespace {

std::vector<std::string> g_messages;
std::string g_unpacked;

int32_t FirstPlugin(const char* message, std::string* answer) {
  g_messages.push_back(std::string("first:") + message);
  if (answer != nullptr && std::string(message) == kPluginUnpackMessage) {
    g_unpacked = *answer;
    return 0;
  }
  if (answer != nullptr) *answer = "packed";
  return 0;
}
int32_t SecondPlugin(const char* message, std::string* answer) {
  g_messages.push_back(std::string("second:") + message);
  if (answer != nullptr) *answer = std::string(60, 'x');  // too long to keep
  return 0;
}

class BrushPluginRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_brush_plugin_registry_for_tests();
    g_messages.clear();
    saved_ = current_brush_variant();
    ASSERT_TRUE(register_brush_plugin_method({"Sparkle", "com.bw.sparkle", 120, 0, &FirstPlugin}));
    ASSERT_TRUE(register_brush_plugin_method({"Smear", "com.bw.smear", 121, 12, &SecondPlugin}));
  }
  void TearDown() override {
    current_brush_variant() = saved_;
    reset_brush_plugin_registry_for_tests();
  }
  brush_variant saved_;
};

TEST_F(BrushPluginRegistryTest, RegistrationRefusesBadAndDuplicateMethods) {
  const BrushPluginMethod bad[] = {
      {"Low", "com.bw.low", 99, 0, nullptr},            // not a plug-in pen-type
      {"Sparkle", "com.bw.other", 130, 0, nullptr},     // name taken
      {"Other", "com.bw.sparkle", 131, 0, nullptr},     // identifier taken
      {"Other", "com.bw.other", 120, 0, nullptr},       // pen-type taken
      {"Long", std::string(32, 'i'), 132, 0, nullptr},  // identifier too long
      {"", "com.bw.unnamed", 133, 0, nullptr},
  };
  for (const BrushPluginMethod& m : bad) EXPECT_FALSE(register_brush_plugin_method(m)) << m.name;
  EXPECT_EQ(plugin_brush_methods_menu(), (std::vector<std::string>{"Sparkle", "Smear"}));
  EXPECT_TRUE(find_plugin_method("com.bw.smear"));
  EXPECT_FALSE(find_plugin_method("Smear"));
}

TEST_F(BrushPluginRegistryTest, SelectingLocksAndSyncMovesTheLock) {
  EXPECT_FALSE(select_plugin_brush_method("Nothing"));
  EXPECT_TRUE(g_messages.empty());
  ASSERT_TRUE(select_plugin_brush_method("Sparkle"));
  EXPECT_EQ(current_brush_variant().pen_type, 120);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"first:AI Lock Plug-in"}));

  current_brush_variant().pen_type = 121;
  std::string name;
  ASSERT_TRUE(sync_plugin_method_lock(&name));
  EXPECT_EQ(name, "Smear");
  EXPECT_EQ(current_plugin_method_name(), "Smear");
  EXPECT_EQ(g_messages[1], "first:AI Unlock Plug-in");
  EXPECT_EQ(g_messages[2], "second:AI Lock Plug-in");
  const brush_variant& v = current_brush_variant();
  EXPECT_NE(v.pen_control_flags & kPenControlPluginBrush, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.identifier + 1), v.identifier[0]),
            "com.bw.smear");
  EXPECT_EQ(v.private_data[0], 0);  // a pack answer of 45 or more is not kept

  // A built-in method releases the lock.
  current_brush_variant().pen_type = 2;
  EXPECT_FALSE(sync_plugin_method_lock(&name));
  EXPECT_EQ(g_messages.back(), "second:AI Unlock Plug-in");
  EXPECT_TRUE(current_plugin_method_name().empty());
}

TEST_F(BrushPluginRegistryTest, SuiteHasHostAndEngineEntries) {
  const brush_suite_table& suite = brush_suite();
  for (int i = 0; i < kBrushSuiteEntries; ++i) {
    if (i == 18) continue;  // the host's callback 7, absent here
    EXPECT_NE(suite.entries[i], nullptr) << i;
  }
  auto version = reinterpret_cast<int32_t (*)()>(suite.entries[kSuiteHostEntry0]);
  EXPECT_EQ(version(), kBrushSuiteVersion);
  auto find = reinterpret_cast<int32_t (*)(const char*)>(suite.entries[kSuiteHostEntry32]);
  EXPECT_EQ(find("com.bw.sparkle"), 0);
  EXPECT_EQ(find("com.bw.none"), kSuiteBadParameter);
  EXPECT_EQ(&brush_suite(), &suite);  // made once
}

TEST_F(BrushPluginRegistryTest, AnswersWhatTheBrushLibraryAsks) {
  EXPECT_TRUE(find_plugin_method("com.bw.sparkle"));
  BrushPluginInfo info;
  ASSERT_TRUE(brush_plugin_info("com.bw.smear", &info));
  EXPECT_TRUE(info.method_plugin);
  EXPECT_TRUE(info.stroke_plugin);
  EXPECT_EQ(info.pen_type, 121);
  EXPECT_EQ(info.stroke_type, 12);
  std::string id;
  EXPECT_FALSE(select_current_brush_plugin(&id));  // the variant names no plug-in yet
  ASSERT_TRUE(select_plugin_brush_method("Sparkle"));
  std::string name;
  ASSERT_TRUE(sync_plugin_method_lock(&name));  // copies the method into the variant
  ASSERT_TRUE(select_current_brush_plugin(&id));
  EXPECT_EQ(id, "com.bw.sparkle");
}

// The settings a variant kept go back to its plug-in as the pack answer
// left them; without a current plug-in nobody hears of them.
TEST_F(BrushPluginRegistryTest, TheVariantsSettingsGoBackToItsPlugin) {
  brush_variant v;
  set_brush_plugin_options(v);
  EXPECT_TRUE(g_messages.empty());
  ASSERT_TRUE(select_plugin_brush_method("Sparkle"));
  copy_plugin_method_to_variant(&v);  // packs "packed"
  g_messages.clear();
  set_brush_plugin_options(v);
  EXPECT_EQ(g_messages, std::vector<std::string>{std::string("first:") + kPluginUnpackMessage});
  EXPECT_EQ(g_unpacked, "packed");
  v.private_data[0] = 200;  // a damaged length reads no further than the field
  set_brush_plugin_options(v);
  EXPECT_EQ(g_unpacked.size(), sizeof v.private_data - 1);
}

}  // namespace
