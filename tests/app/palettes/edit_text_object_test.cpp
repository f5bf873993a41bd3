// The palettes' edit field: typed numbers read through the value formats
// and clamped (overflowing and logarithm-less inputs included), its two
// record layouts, the arrow keys and the field with the keyboard.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/palettes/ActiveField.h"
#include "app/palettes/EditTextObject.h"
#include "app/palettes/PaletteNumbers.h"
#include "app/palettes/palettes_wiring.h"
#include "platform/os/endian.h"

namespace bp = bw::platform;

namespace edit_text_object_test {

constexpr int32_t kOne = 65536;

std::string text_of(edit_text_object& field) {
  unsigned char out[256] = {};
  field.GetStringValue(out);
  return std::string(reinterpret_cast<const char*>(out + 1), out[0]);
}

void type(edit_text_object& field, const std::string& text) {
  const unsigned char empty[] = {0};
  field.SetStringValue(empty, 0);
  for (char c : text) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = static_cast<uint8_t>(c);
    field.key_down(key);
  }
}

void set_counted(uint8_t* at, const std::string& text) {
  at[0] = static_cast<uint8_t>(text.size());
  std::memcpy(at + 1, text.data(), text.size());
}

TEST(PaletteNumbers, TypedTextIsCutConvertedAndClamped) {
  const struct {
    const char* text;
    int16_t format;
    int32_t minimum, maximum, expected;
  } cases[] = {
      {"12.5abc", 3, 0, 100 * kOne, 819200},
      {"-3", 3, 5 * kOne, 10 * kOne, 5 * kOne},  // cut to "", 0, then clamped
      {"50", 7, 0, kOne, 32768},
      {"50", 10, 0, 2 * kOne, 98304},
      {"180", 1, 0, 4 * kOne, 205888},
      {"0", 2, -5 * kOne, 5 * kOne, -5 * kOne},  // no logarithm: the minimum
      {"0", 8, -5 * kOne, 5 * kOne, -5 * kOne},
      {"1", 8, -5 * kOne, 5 * kOne, 0},
      {".", 3, 5 * kOne, 10 * kOne, 0},             // does not parse: 0, unclamped
      {"99999999999", 3, 0, 10 * kOne, 10 * kOne},  // would overflow 16.16
      {"99999999999", 10, 0, 10 * kOne, 10 * kOne},
  };
  for (const auto& c : cases)
    EXPECT_EQ(edit_field_typed_value(c.text, c.format, c.minimum, c.maximum), c.expected)
        << c.text << " format " << c.format;
  EXPECT_EQ(cut_to_number_text("12.5abc"), "12.5");

  // The slider's own field converts the parsed number its own way.
  EXPECT_EQ(slider_field_typed_value(90, 1, 0, 4 * kOne), 102944);
  EXPECT_EQ(slider_field_typed_value(50, 7, 0, kOne), 32768);
  EXPECT_EQ(slider_field_typed_value(0, 9, -kOne, kOne), -kOne);
  EXPECT_EQ(slider_field_typed_value(-2, 2, -kOne, kOne), -kOne);
  EXPECT_EQ(slider_field_typed_value(1e9, 6, 0, 100 * kOne), 100 * kOne);
  EXPECT_EQ(slider_field_typed_value(40000, 11, 0, 30000 * kOne), 30000 * kOne);
}

TEST(EditTextObject, ThePlainRecordKeepsItsWholeNumberRange) {
  std::vector<uint8_t> record(edit_text_object::kRecordSize, 0);
  bp::StoreBE16(record.data(), 0xFFFF);
  bp::StoreBE16(record.data() + 2, 9);
  bp::StoreBE16(record.data() + 4, 5);
  bp::StoreBE16(record.data() + 6, 10);
  set_counted(record.data() + 72, "Set Size");
  edit_text_object field;
  field.bounds_ = field.frame = {0, 0, 20, 60};
  field.read_record(record);
  EXPECT_EQ(field.min_value, 5 * kOne);
  EXPECT_EQ(field.max_value, 10 * kOne);
  EXPECT_TRUE(field.HasShortValue());
  EXPECT_FALSE(field.HasStringValue());
  EXPECT_EQ(field.CommandName(), "Set Size");
  std::vector<uint8_t> written;
  field.write_record(written);
  EXPECT_EQ(written, record);
  // Typed numbers are clamped to the range.
  type(field, "7.5");
  EXPECT_EQ(field.GetFixedValue(), 7 * kOne + kOne / 2);
  EXPECT_EQ(field.GetShortValue(), 8);
  type(field, "70");
  EXPECT_EQ(field.GetFixedValue(), 10 * kOne);
}

// A slider description with the edit-form flag becomes a numeric field
// with its arrow, written back as an edit field.
class SliderField : public ::testing::Test {
 protected:
  void SetUp() override {
    install_palettes_services();
    record.assign(kSliderRecordSize, 0);
    bp::StoreBE32(record.data() + 10, static_cast<uint32_t>(2 * kOne + kOne * 3 / 4));
    bp::StoreBE32(record.data() + 14, static_cast<uint32_t>(4 * kOne));
    bp::StoreBE32(record.data() + 18, static_cast<uint32_t>(kOne / 2));
    bp::StoreBE16(record.data() + 22, 0xFFFF);
    bp::StoreBE16(record.data() + 24, 9);
    bp::StoreBE16(record.data() + 26, 0xFFFF);
    set_counted(record.data() + 30, "Help");
    auto made = new_palette_object_of_kind(kSliderKind, kObjectEditForm);
    field.reset(dynamic_cast<edit_text_object*>(made.release()));
    ASSERT_NE(field, nullptr);
    field->set_flags(kObjectEditForm);
    field->bounds_ = field->frame = {0, 0, 20, 70};
    ASSERT_EQ(field->record_size(), kSliderRecordSize);
    field->read_record(record);
  }
  void Key(uint16_t message) {
    bp::EventRecord key;
    key.what = bp::kKeyDownEvent;
    key.message = message;
    EXPECT_TRUE(field->key_down(key));
  }
  std::vector<uint8_t> record;
  std::unique_ptr<edit_text_object> field;
};

TEST_F(SliderField, ItSplitsOffItsArrowAndPacksAsAnEditField) {
  EXPECT_EQ(field->kind, kEditTextKind);
  EXPECT_EQ(field->record_size(), edit_text_object::kRecordSize);
  EXPECT_TRUE(field->has_slider());
  EXPECT_EQ(field->bounds_.right, 60);
  EXPECT_EQ(field->label_rect.left, 60);
  EXPECT_EQ(field->label_rect.right, 70);
  EXPECT_EQ(field->frame.right, 70);
  EXPECT_TRUE(field->label_hits());
  EXPECT_EQ(field->help_field(), "Help");
  std::vector<uint8_t> written;
  field->write_record(written);
  ASSERT_EQ(written.size(), 200u);
  EXPECT_EQ(bp::LoadBE16(written.data() + 4), 2);  // whole part of 2.75
  EXPECT_EQ(bp::LoadBE16(written.data() + 6), 4);
}

TEST_F(SliderField, ArrowsStepWithinTheRangeAndShowTheNumber) {
  field->SetFixedValue(3 * kOne, 0);
  EXPECT_EQ(text_of(*field), "3.000");
  Key(0x7D1F);  // down by 0.5 from 3.0: the minimum 2.75, not 2.5
  EXPECT_EQ(text_of(*field), "2.750");
  Key(0x7D1F);
  EXPECT_EQ(field->GetFixedValue(), 2 * kOne + kOne * 3 / 4);
  field->SetFixedValue(4 * kOne, 0);
  Key(0x7E1E);
  EXPECT_EQ(field->GetFixedValue(), 4 * kOne);
  // A bound value is always what the field shows.
  int32_t bound = kOne;
  field->bind_value(&bound);
  field->SetFixedValue(3 * kOne, 0);
  EXPECT_EQ(text_of(*field), "1.000");
}

TEST_F(SliderField, AClickTakesTheKeyboardFromAnotherFieldFirst) {
  reset_active_field_for_tests();
  edit_text_object other;
  activate_legacy_text_field(&other);
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(field->click(press, 10, 10));
  EXPECT_EQ(active_legacy_text_field(), field.get()) << "the other field's editing ended first";
  ASSERT_NE(field->text_edit(), nullptr);
  EXPECT_TRUE(field->text_edit()->active());
  // A second click in the same field keeps it.
  EXPECT_TRUE(field->click(press, 10, 10));
  EXPECT_EQ(active_legacy_text_field(), field.get());
  field->end_text_editing(false);
  EXPECT_FALSE(field->text_edit()->active());
  // Disabled, it takes no click.
  field->SetEnabled(false, false);
  EXPECT_FALSE(field->click(press, 10, 10));
  reset_active_field_for_tests();
}

TEST(PaletteTextEdit, KeysReplaceTheSelectionAndMoveTheCaret) {
  PaletteTextEdit te;
  te.set_text("12.5");
  te.select_all();
  te.key('7');
  EXPECT_EQ(te.text(), "7");
  te.key('5');
  te.key(0x1C);  // left
  te.key(0x08);  // backspace
  EXPECT_EQ(te.text(), "5");
  te.key(0x7F);  // forward delete
  EXPECT_EQ(te.text(), "");
  te.key(0x08);  // nothing to delete
  te.key(0x01);  // not a character
  EXPECT_EQ(te.text(), "");
  EXPECT_EQ(te.selection_start(), 0);
}

}  // namespace edit_text_object_test
