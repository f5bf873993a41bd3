#include "app/services/Alerts.h"
#include "app/services/DialogFields.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "app/services/StringTables.h"
#include "platform/os/locale.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bp = bw::platform;
namespace fs = std::filesystem;

namespace {

// Numbered messages 12, 13 and 87 with texts that name them; alerts are
// logged (chromeless), so the log tells which message a check showed.
class DialogFields : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path dir = bwtest::FreshDir("dialog_fields");
    const char* was = std::getenv("BRUSHWERK_RESOURCES");
    saved_ = was != nullptr ? was : "";
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    bwtest::WriteFileBytes(dir / "StringData.xml",
                           R"(<s><category key="Str#"><string key="1_12" value="A12"/>)"
                           R"(<string key="1_13" value="A13"/><string key="1_87" value="A87"/>)"
                           R"(</category></s>)");
    reset_string_tables_for_tests();
    reset_alerts_for_tests();
    log_ = bwtest::FreshDir("dialog_fields_log") / "alert_log.txt";
    set_alert_log_path(log_.string());
    set_silent_mode(true);
    bp::override_user_decimal_point_for_tests('.');
    reset_number_format_for_tests();
  }
  void TearDown() override {
    setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    set_silent_mode(false);
    reset_string_tables_for_tests();
    reset_number_format_for_tests();
  }
  // The alerts logged since the last call, as "12,13".
  std::string Alerts() {
    const std::string log = bwtest::ReadFileBytes(log_);
    std::string out;
    for (size_t at = log.find("Alert: A", seen_); at != std::string::npos;
         at = log.find("Alert: A", at + 1)) {
      const size_t end = log.find('\n', at);
      if (!out.empty()) out += ',';
      out += log.substr(at + 8, end - at - 8);
    }
    seen_ = log.size();
    return out;
  }
  static bp::DialogItem Item(const std::string& text) {
    bp::DialogItem item;
    item.number = 3;
    item.kind = bp::DialogItemKind::kEditText;
    item.text = text;
    return item;
  }
  fs::path log_;
  size_t seen_ = 0;
  std::string saved_;
};

TEST_F(DialogFields, WholeNumbersCheckCharactersThenRange) {
  struct Case {
    const char* text;
    int32_t min, max;
    bool ok;
    int32_t value;
    const char* alerts;
  } cases[] = {
      {"70000", 1, 100, false, 0, "13"},  // checked before narrowing
      {"12-3", 0, 100, false, 0, "12"},  {"", 0, 100, false, 0, "12"},
      {"-5", -10, 10, true, -5, ""},     {" 4 2", 0, 100, true, 42, ""},
      {"1.5", 0, 10, false, 0, "12"},    {"99999999999", 10, 0, true, INT32_MAX, ""},
      {"abc", 10, 0, false, 0, ""},  // unordered limits: silent
  };
  for (const Case& c : cases) {
    bp::DialogItem item = Item(c.text);
    int32_t value = 7;
    EXPECT_EQ(get_dialog_item_int(&item, &value, c.min, c.max), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 7) << c.text;
    EXPECT_EQ(Alerts(), c.alerts) << c.text;
  }
  bp::DialogItem big = Item("70000");
  int16_t s = 9;
  EXPECT_FALSE(get_dialog_item_short(&big, &s, 1, 100));
  EXPECT_EQ(s, 9);
  EXPECT_EQ(Alerts(), "13");
}

TEST_F(DialogFields, RealNumbersAndTheUsersSeparator) {
  double value = -1;
  EXPECT_FALSE(parse_number_in_range("1x5", &value, 0, 10, true));
  EXPECT_EQ(Alerts(), "87");
  EXPECT_FALSE(parse_number_in_range("11", &value, 0, 10, true));
  EXPECT_EQ(Alerts(), "13");
  EXPECT_FALSE(parse_number_in_range("11", &value, 0, 10, false));
  EXPECT_FALSE(parse_number_in_range("+-", &value, 0, 10, true));
  EXPECT_EQ(Alerts(), "87");
  EXPECT_EQ(value, -1);
  EXPECT_TRUE(parse_number_in_range("   ", &value, 0, 10, true));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(parse_number_in_range("  2.5e1%", &value, 10, 0, true));
  EXPECT_EQ(value, 25);
  EXPECT_TRUE(parse_number_in_range("-1e3", &value, 10, 0, true));
  EXPECT_EQ(value, -1000);

  bp::override_user_decimal_point_for_tests(',');
  reset_number_format_for_tests();
  EXPECT_TRUE(parse_number_in_range("1,5", &value, 0, 10, true));
  EXPECT_EQ(value, 1.5);
  bp::DialogItem item = Item(" -2,25 px");
  EXPECT_EQ(get_dialog_item_double(&item), -2.25);
  item.text = "px";
  EXPECT_EQ(get_dialog_item_double(&item), 0.0);
  set_dialog_item_unit_value(&item, kFieldUnitCentimetres, 2.5);
  EXPECT_EQ(item.text, "2,5");
  EXPECT_EQ(Alerts(), "");
}

TEST_F(DialogFields, UnitValuesAsTheFieldsShowThem) {
  struct Case {
    int16_t unit;
    double value;
    const char* text;
  } cases[] = {{kFieldUnitInches, 2.5, "2.5"},   {kFieldUnitInches, 2.0, "2.0"},
               {kFieldUnitPixels, 300.4, "300"}, {kFieldUnitPixels, -0.5, "-1"},
               {kFieldUnitPixels, 1e9, "32767"}, {kFieldUnitPoints, 12.3456, "12.346"}};
  for (const Case& c : cases) {
    bp::DialogItem item = Item("");
    set_dialog_item_unit_value(&item, c.unit, c.value);
    EXPECT_EQ(item.text, c.text) << c.unit << " " << c.value;
  }
}

TEST(Units, PrintersPointsPicasAndTheOthers) {
  EXPECT_DOUBLE_EQ(units_to_pixels(1, kFieldUnitPoints, 72.27), 1.0);
  EXPECT_DOUBLE_EQ(units_to_pixels(1, kFieldUnitPicas, 72.27), 12.0);
  EXPECT_DOUBLE_EQ(units_to_pixels(2.54, kFieldUnitCentimetres, 300), 300.0);
  EXPECT_DOUBLE_EQ(units_to_pixels(1, kFieldUnitDoubleInches, 150), 300.0);
  EXPECT_DOUBLE_EQ(units_to_pixels(50, kFieldUnitPercent, 300, 640), 320.0);
  EXPECT_DOUBLE_EQ(units_to_pixels(5, 99, 300), 5.0);
  EXPECT_DOUBLE_EQ(pixels_to_units(600, kFieldUnitInches, 300), 2.0);
  EXPECT_DOUBLE_EQ(pixels_to_units(600, kFieldUnitInches, 0), 600.0);  // no division by zero
  EXPECT_NEAR(rad_to_deg(deg_to_rad(90.0f)), 90.0f, 1e-4f);
}

TEST(DialogPlacementTest, CentredAndAtAShareOfTheHeight) {
  const DialogPlacement at = dialog_position(100, 20, 1000, 800, 301, 200, 25);
  EXPECT_EQ(at.left, 100 + 699 / 2);
  EXPECT_EQ(at.top, 20 + 150);
  EXPECT_EQ(dialog_position(0, 0, 100, 100, 300, 300, 50).left, -100);
}

bp::EventRecord arrow(uint8_t key, uint16_t what = bp::kKeyDownEvent) {
  bp::EventRecord e;
  e.what = what;
  e.message = uintptr_t(key) << 8;
  return e;
}

TEST_F(DialogFields, ArrowKeysStepInPixelsWithinTheLimits) {
  bp::ModalDialog dialog;
  dialog.items = {Item("1.0"), Item("5"), Item("50")};
  dialog.items[1].number = 4;
  dialog.items[2].number = 5;
  int16_t unit = kFieldUnitInches;
  double resolution = 300;
  int16_t percent = kFieldUnitPercent;
  EditControlHelper helper;
  EXPECT_THROW(helper.AddIntField(4, 0, 10, 1), EditControlError);
  helper.SetDialog(&dialog);
  helper.AddFloatField(3, 0, 600, 30, &unit, &resolution);
  helper.AddIntField(4, 0, 6, 2);
  helper.AddFloatField(5, 1, 400, 10, &percent, &resolution);

  EXPECT_TRUE(helper.OnArrowKey(3, arrow(kUpArrowKeyCode)));
  EXPECT_EQ(dialog.items[0].text, "1.1");
  EXPECT_TRUE(dialog.items[0].select_text);
  dialog.items[0].text = "2.0";
  EXPECT_TRUE(helper.OnArrowKey(3, arrow(kUpArrowKeyCode, bp::kAutoKeyEvent)));
  EXPECT_EQ(dialog.items[0].text, "2.0");
  unit = kFieldUnitPixels;  // the unit pop-up changed while the dialog is open
  dialog.items[0].text = "15";
  EXPECT_TRUE(helper.OnArrowKey(3, arrow(kDownArrowKeyCode)));
  EXPECT_EQ(dialog.items[0].text, "0");
  dialog.items[0].text = "oops";
  EXPECT_FALSE(helper.OnArrowKey(3, arrow(kUpArrowKeyCode)));
  EXPECT_FALSE(helper.OnArrowKey(3, arrow(kUpArrowKeyCode, bp::kKeyUpEvent)));
  EXPECT_FALSE(helper.OnArrowKey(3, arrow(36)));  // Return
  EXPECT_FALSE(helper.OnArrowKey(9, arrow(kUpArrowKeyCode)));

  EXPECT_TRUE(helper.OnArrowKey(4, arrow(kUpArrowKeyCode)));
  EXPECT_EQ(dialog.items[1].text, "6");
  // A percent field steps in its own numbers (the conversion would need a
  // reference length and would turn every value into 100).
  EXPECT_TRUE(helper.OnArrowKey(5, arrow(kUpArrowKeyCode)));
  EXPECT_EQ(dialog.items[2].text, "60.0");
  EXPECT_EQ(Alerts(), "");
}

}  // namespace
