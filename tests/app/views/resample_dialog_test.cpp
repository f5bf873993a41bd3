// The Resample dialog: proportional sizes, the constrain switch that moves
// the resolution instead, the percent and physical units, and the answer of
// a run over the current document.
#include "app/views/ResampleDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/framework/widgets/ComboBox.h"
#include "app/framework/widgets/Label.h"
#include "app/services/StringTables.h"
#include "app/views/dialog_fixture.h"
#include "app/windows/Dialog.h"
#include "support/canvas_ptr.h"

namespace resample_dialog_test {
namespace {

constexpr int32_t kOne = 0x10000;

class ResampleDialog : public views_dialog_test_support::DialogFixture {
 protected:
  ResampleDialog() : DialogFixture("resample-prefs") {}
  // A 1000 x 500 document at 100 pixels per inch, as RunResampleDialog
  // starts it.
  static void Start(ResampleDialogData& data) {
    data.width.SetValue(1000 * kOne);
    data.height.SetValue(500 * kOne);
    data.resolution.SetValue(100 * kOne);
  }
  static double Pixels(const ResampleDialogData::DataSource<int32_t>& source) {
    return source.GetValue() / 65536.0;
  }
};

TEST_F(ResampleDialog, SizesChangeTogetherInProportion) {
  ResampleDialogData data(1000, 500, 100);
  Start(data);
  data.widthFormat.GetValue()->Parse(L"500", &data.width);
  EXPECT_EQ(Pixels(data.width), 500);
  EXPECT_EQ(Pixels(data.height), 250);
  data.height.SetValue(100 * kOne);
  EXPECT_EQ(Pixels(data.width), 200);
  // Zero, or what rounds to the present size, is ignored.
  data.width.SetValue(200 * kOne + 0x4000);
  EXPECT_EQ(Pixels(data.height), 100);
  data.width.SetValue(0);
  EXPECT_EQ(Pixels(data.height), 100);

  // In percent of the starting size.
  data.dimensionUnit.SetValue(3);
  ASSERT_EQ(data.widthFormat.GetValue(), &data.widthPercentFormatter);
  data.widthPercentFormatter.Parse(L"50", &data.width);
  EXPECT_EQ(Pixels(data.width), 500);
  EXPECT_EQ(Pixels(data.height), 250);
  // The larger side reaches 5100 pixels at most.
  EXPECT_FLOAT_EQ(data.widthPercentFormatter.GetMaximum(), 510.0f);
  EXPECT_FLOAT_EQ(data.heightPercentFormatter.GetMaximum(), 510.0f);
}

TEST_F(ResampleDialog, ConstrainKeepsThePixelsAndMovesTheResolution) {
  ResampleDialogData data(1000, 500, 100);
  Start(data);
  data.dimensionUnit.SetValue(1);
  data.constrain.SetValue(true);
  data.widthFormat.GetValue()->Parse(L"5", &data.width);
  EXPECT_EQ(Pixels(data.width), 1000);
  EXPECT_EQ(Pixels(data.height), 500);
  EXPECT_EQ(Pixels(data.resolution), 200);
  // One inch would need 1000 pixels per inch: limited to 600.
  data.constrain.SetValue(false);
  data.constrain.SetValue(true);  // back to the document's values
  EXPECT_EQ(Pixels(data.resolution), 100);
  data.widthFormat.GetValue()->Parse(L"1", &data.width);
  EXPECT_EQ(Pixels(data.resolution), 600);
  EXPECT_EQ(Pixels(data.width), 1000);

  // Back in pixels, the next size change turns constrain off.
  data.dimensionUnit.SetValue(0);
  EXPECT_TRUE(data.constrain.GetValue());
  data.width.SetValue(400 * kOne);
  EXPECT_FALSE(data.constrain.GetValue());
  EXPECT_EQ(Pixels(data.height), 200);
}

TEST_F(ResampleDialog, TurningConstrainOnRestoresTheDocumentsValues) {
  ResampleDialogData data(1000, 500, 100);
  Start(data);
  data.width.SetValue(300 * kOne);
  data.resolution.SetValue(72 * kOne);
  data.constrain.SetValue(true);
  EXPECT_EQ(Pixels(data.width), 1000);
  EXPECT_EQ(Pixels(data.height), 500);
  EXPECT_EQ(Pixels(data.resolution), 100);
  EXPECT_EQ(data.CurrentResolution(), 100);
}

TEST_F(ResampleDialog, UnitCodesMapToIndexesAndBack) {
  const int16_t codes[] = {1, 2, 3, 7};
  for (int16_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ResampleUnitIndexForCode(codes[i]), i);
    EXPECT_EQ(ResampleUnitCodeForIndex(i), codes[i]);
  }
  for (int16_t other : {0, 4, 5, 6, 8, -1}) EXPECT_EQ(ResampleUnitIndexForCode(other), -1);
  EXPECT_EQ(ResampleUnitCodeForIndex(-1), -1);
  EXPECT_EQ(ResampleUnitCodeForIndex(4), -1);
}

TEST_F(ResampleDialog, ARunAnswersForTheCurrentDocument) {
  ResampleDialogResult result;
  Ok();
  EXPECT_FALSE(RunResampleDialog(result));  // no document
  bw::platform::reset_events_for_tests();

  bwtest::CanvasPtr document(NewPicture(500, 1000, nullptr, 0xFFFFFFFFu, false));
  ASSERT_NE(document, nullptr);
  document->resolution = 100.0f;
  document->resolution_settings[1] = document->resolution_settings[2] = 2;  // inches
  document->resolution_settings[3] = 2;                                     // per cm
  set_current_picture(document.get());
  EditThen([] { Source<int32_t>("Dialog-Resample-Width")->SetValue(250 * kOne + 0x8000); }, 13);
  ASSERT_TRUE(RunResampleDialog(result));
  EXPECT_EQ(result.width, 251);
  EXPECT_EQ(result.height, 126);  // 125.5, rounded
  EXPECT_DOUBLE_EQ(result.resolution, 100.0);
  EXPECT_EQ(result.sizeUnit, 2);
  EXPECT_EQ(result.resolutionUnit, 2);
  EXPECT_FALSE(result.constrain);

  // Cancelled: nothing answered.
  result.width = -1;
  Cancel();
  EXPECT_FALSE(RunResampleDialog(result));
  EXPECT_EQ(result.width, -1);

  // A document without a resolution unit shows per inch.
  document->resolution_settings[3] = 0;
  Ok();
  ASSERT_TRUE(RunResampleDialog(result));
  EXPECT_EQ(result.resolutionUnit, 1);
  EXPECT_EQ(result.width, 1000);
  set_current_picture(nullptr);
}

TEST_F(ResampleDialog, TheShippedLayoutsFieldsFollowTheUnitPopUp) {
  namespace fw = Quarn::Brushwerk::Framework;
  install_frameworkmac_services();  // the native peers of the fields and pop-ups
  ResampleDialogData data(1000, 500, 100);
  Start(data);
  std::unique_ptr<fw::Dialog> dialog(fw::LoadDialogLayout("Resample Dialog"));
  ASSERT_NE(dialog, nullptr);
  using views_dialog_test_support::FindBound;
  auto* width = FindBound<fw::MaskedEdit>(dialog.get(), "Dialog-Resample-Width");
  auto* unit = FindBound<fw::ComboBox>(dialog.get(), "Dialog-Resample-DimUnit");
  ASSERT_NE(width, nullptr);
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(width->GetFormatter(), &data.pixelFormatter);
  EXPECT_EQ(width->GetText(), L"1000");
  // Percent: the field shows the same width through the percent formatter.
  unit->CommitSelection(3);
  EXPECT_EQ(data.dimensionUnit.GetValue(), 3);
  EXPECT_EQ(width->GetFormatter(), &data.widthPercentFormatter);
  EXPECT_EQ(width->GetText(), L"100.00");
  dialog.reset();
}

// The widest current size (5100 pixels square at 600 pixels per inch): every
// label of the layout shows its whole text within its width.
TEST_F(ResampleDialog, TheShippedLayoutsLabelsShowTheirWholeText) {
  namespace fw = Quarn::Brushwerk::Framework;
  install_frameworkmac_services();  // the native peers measure the text
  // The unit words as the application's string tables give them.
  fw::FormatterServices units;
  units.lookupString = [](const std::wstring& section, const std::wstring& key) {
    return GetStringTables().Lookup(section, key);
  };
  bw::seams::install(units);
  ResampleDialogData data(5100, 5100, 600);
  std::unique_ptr<fw::Dialog> dialog(fw::LoadDialogLayout("Resample Dialog"));
  ASSERT_NE(dialog, nullptr);
  std::vector<fw::Label*> labels;
  const std::function<void(fw::IFrameworkObject*)> collect = [&](fw::IFrameworkObject* object) {
    if (auto* label = dynamic_cast<fw::Label*>(object)) labels.push_back(label);
    for (fw::IFrameworkObject* child : object->GetChildren()) collect(child);
  };
  collect(dialog.get());
  ASSERT_GE(labels.size(), 7U);
  bool resolution_shown = false;
  for (fw::Label* label : labels) {
    const std::wstring text = label->GetCaption();
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    EXPECT_FALSE(text.empty());
    resolution_shown = resolution_shown || text == L"600 dpi";
    EXPECT_LE(label->GetCaptionSize().x, label->Width().Resolve());
  }
  EXPECT_TRUE(resolution_shown);
  dialog.reset();
  bw::seams::install(fw::FormatterServices{});
}

}  // namespace
}  // namespace resample_dialog_test
