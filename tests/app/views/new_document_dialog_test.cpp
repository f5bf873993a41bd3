// The File New dialog: its first-run values, the formatters that follow
// resolution and units, the orientation of the answer, and cancelled runs
// that store nothing.
#include "app/views/NewDocumentDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/document/model/PictureCreation.h"
#include "app/framework/mac/MaskedEditPeer.h"
#include "app/framework/widgets/ComboBox.h"
#include "app/framework/widgets/Label.h"
#include "app/views/ModuleSources.h"
#include "app/views/dialog_fixture.h"
#include "app/windows/Dialog.h"
#include "app/windows/mac/DialogPeer.h"
#include "platform/toolbox/controls.h"

namespace new_document_dialog_test {
namespace {

namespace fw = Quarn::Brushwerk::Framework;

class FileNewDialog : public views_dialog_test_support::DialogFixture {
 protected:
  FileNewDialog() : DialogFixture("file-new-prefs") {}
};

TEST_F(FileNewDialog, TheFirstRunAnswersTheDefaults) {
  set_current_paper_colour(0x00ABCDEF);
  Ok();
  FileNewDialogResult result;
  ASSERT_TRUE(RunFileNewDialog(result));
  EXPECT_EQ(result.width, 800);
  EXPECT_EQ(result.height, 600);
  EXPECT_DOUBLE_EQ(result.resolution, 96.0);
  EXPECT_EQ(result.widthUnit, 1);
  EXPECT_EQ(result.heightUnit, 1);
  EXPECT_EQ(result.resolutionUnit, 1);
  EXPECT_EQ(result.paperColor, 0x00ABCDEFu);
  EXPECT_EQ(result.flag, 0);
  EXPECT_EQ(result.name.UTF8String(), "Untitled-1");
  // Every run names a new document afresh.
  Ok();
  ASSERT_TRUE(RunFileNewDialog(result));
  EXPECT_EQ(result.name.UTF8String(), "Untitled-2");
}

TEST_F(FileNewDialog, PortraitSwapsTheSidesAndPixelsAreTruncated) {
  EditThen(
      [] {
        Source<bool>("Dialog-FileNew-Orientation")->SetValue(false);
        Source<float>("Dialog-FileNew-Width")->SetValue(800.9f);
      },
      13);
  FileNewDialogResult result;
  ASSERT_TRUE(RunFileNewDialog(result));
  EXPECT_EQ(result.width, 600);
  EXPECT_EQ(result.height, 800);
  // The next run starts from what OK kept.
  Ok();
  ASSERT_TRUE(RunFileNewDialog(result));
  EXPECT_EQ(result.height, 800);
}

TEST_F(FileNewDialog, ACancelledRunStoresNothingAndAnswersNothing) {
  EditThen(
      [] {
        Source<float>("Dialog-FileNew-Width")->SetValue(1234.0f);
        Source<float>("Dialog-FileNew-Resolution")->SetValue(300.0f);
      },
      27);
  FileNewDialogResult result;
  result.width = -7;
  EXPECT_FALSE(RunFileNewDialog(result));
  EXPECT_EQ(result.width, -7);
  prefs_.Restart();
  NewDocumentDialogData data;
  EXPECT_FLOAT_EQ(data.width.GetValue(), 800.0f);
  EXPECT_FLOAT_EQ(data.resolution->GetValue(), 96.0f);
}

TEST_F(FileNewDialog, WithoutItsLayoutThereIsNoDialog) {
  setenv("BRUSHWERK_RESOURCES", bwtest::FreshDir("no-layouts").c_str(), 1);
  Ok();
  FileNewDialogResult result;
  result.width = -7;
  EXPECT_FALSE(RunFileNewDialog(result));
  EXPECT_EQ(result.width, -7);
}

TEST_F(FileNewDialog, SizeFieldsFollowTheResolutionInEveryUnit) {
  NewDocumentDialogData data;
  data.resolution->SetValue(300.0f);
  data.dimensionUnit.SetValue(1);
  fw::IDataFormatter* inches = data.dimensionFormat.GetValue();
  ASSERT_EQ(inches, &data.inchFormatter);
  EXPECT_EQ(inches->Format(&data.width, nullptr), L"2.7");
  inches->Parse(L"20", &data.width);
  EXPECT_FLOAT_EQ(data.width.GetValue(), 5100.0f);  // 17 inches at most
  // Centimetres: 2.54 cm is one inch, so 300 pixels.
  data.dimensionUnit.SetValue(2);
  data.dimensionFormat.GetValue()->Parse(L"2.54", &data.width);
  EXPECT_NEAR(data.width.GetValue(), 300.0f, 0.01f);
  // The resolution shows per centimetre and stays within 50-600 per inch.
  data.resolutionUnit.SetValue(1);
  ASSERT_EQ(data.resolutionFormat.GetValue(), &data.ppcmFormatter);
  data.ppcmFormatter.Parse(L"1000", data.resolution.get());
  EXPECT_NEAR(data.resolution->GetValue(), 600.0f, 0.01f);
  data.ppiFormatter.Parse(L"3", data.resolution.get());
  EXPECT_FLOAT_EQ(data.resolution->GetValue(), 50.0f);
  // Unknown units change nothing.
  data.dimensionUnit.SetValue(9);
  EXPECT_EQ(data.dimensionFormat.GetValue(), &data.cmFormatter);
}

TEST_F(FileNewDialog, PresetNamesStandForOrientationAndResolution) {
  namespace db = Quarn::Brushwerk::DataBinding;
  db::DataSource<float> resolution("", 96.05f, false);
  db::DataSource<bool> landscape("", true, false);
  db::DataSource<int32_t> other("", 7, false);
  bw::views::ResolutionDataFormatter presets;
  bw::views::OrientationDataFormatter sides;
  EXPECT_EQ(presets.Format(&resolution, nullptr), L"Screen (96 ppi)");
  resolution.SetValue(96.2f);
  EXPECT_EQ(presets.Format(&resolution, nullptr), L"");
  resolution.SetValue(300.0f);
  EXPECT_EQ(presets.Format(&resolution, nullptr), L"High Quality (300 ppi)");
  presets.Parse(L"Print (150 ppi)", &resolution);
  EXPECT_FLOAT_EQ(resolution.GetValue(), 150.0f);
  presets.Parse(L"print (150 ppi)", &resolution);  // case counts
  EXPECT_FLOAT_EQ(resolution.GetValue(), 150.0f);

  EXPECT_EQ(sides.Format(&landscape, nullptr), L"Landscape");
  sides.Parse(L"Portrait", &landscape);
  EXPECT_FALSE(landscape.GetValue());
  EXPECT_EQ(sides.Format(&landscape, nullptr), L"Portrait");
  sides.Parse(L"Landscape", &landscape);
  EXPECT_TRUE(landscape.GetValue());

  // A source of another type shows nothing and takes nothing.
  EXPECT_EQ(presets.Format(&other, nullptr), L"");
  EXPECT_EQ(sides.Format(&other, nullptr), L"");
  presets.Parse(L"Screen (96 ppi)", &other);
  sides.Parse(L"Landscape", &other);
  EXPECT_EQ(other.GetValue(), 7);
}

TEST_F(FileNewDialog, ThePresetFormattersArePublishedByName) {
  bw::views::create_views_module_sources();
  auto* orientation = Source<fw::IDataFormatter*>("Dialog-FileNew-Format-Orientation");
  auto* resolution = Source<fw::IDataFormatter*>("Dialog-FileNew-Format-Resolution");
  ASSERT_NE(orientation, nullptr);
  ASSERT_NE(resolution, nullptr);
  EXPECT_NE(dynamic_cast<bw::views::OrientationDataFormatter*>(orientation->GetValue()), nullptr);
  EXPECT_NE(dynamic_cast<bw::views::ResolutionDataFormatter*>(resolution->GetValue()), nullptr);
  bw::views::destroy_views_module_sources();
  EXPECT_EQ(Source<fw::IDataFormatter*>("Dialog-FileNew-Format-Orientation"), nullptr);
}

TEST_F(FileNewDialog, ThePresetChoicesOfTheLayoutGoThroughThePresetFormatters) {
  install_frameworkmac_services();  // the native peers of the fields and pop-ups
  bw::views::create_views_module_sources();
  NewDocumentDialogData data;
  data.resolution->SetValue(150.0f);
  data.orientation.SetValue(false);
  std::unique_ptr<fw::Dialog> dialog(fw::LoadDialogLayout("File New Dialog"));
  ASSERT_NE(dialog, nullptr);
  // Two combos share the resolution source: the unit one and the preset one.
  fw::ComboBox* preset = nullptr;
  std::vector<fw::ComboBox*> combos;
  for (const char* name : {"Dialog-FileNew-Resolution", "Dialog-FileNew-Orientation"})
    combos.push_back(views_dialog_test_support::FindBound<fw::ComboBox>(dialog.get(), name));
  preset = combos[0];
  fw::ComboBox* sides = combos[1];
  ASSERT_NE(preset, nullptr);
  ASSERT_NE(sides, nullptr);
  EXPECT_NE(dynamic_cast<bw::views::ResolutionDataFormatter*>(preset->GetFormatter()), nullptr);
  EXPECT_NE(dynamic_cast<bw::views::OrientationDataFormatter*>(sides->GetFormatter()), nullptr);
  EXPECT_EQ(preset->GetSelectedText(), L"Print (150 ppi)");
  EXPECT_EQ(sides->GetSelectedText(), L"Portrait");

  // The user's pick reaches the sources as the preset's value.
  preset->CommitSelection(2);
  EXPECT_FLOAT_EQ(data.resolution->GetValue(), 300.0f);
  sides->CommitSelection(0);
  EXPECT_TRUE(data.orientation.GetValue());
  // A resolution typed in that is no preset shows no preset.
  data.resolution->SetValue(200.0f);
  EXPECT_EQ(preset->GetSelectedIndex(), -1);
  dialog.reset();
  bw::views::destroy_views_module_sources();
}

// Each label shows its whole caption: "Resolution:" was cut to
// "Resoluti..." beside its field.
void CollectLabels(fw::IFrameworkObject* object, std::vector<fw::Label*>* out) {
  if (auto* label = dynamic_cast<fw::Label*>(object)) out->push_back(label);
  for (fw::IFrameworkObject* child : object->GetChildren()) CollectLabels(child, out);
}

TEST_F(FileNewDialog, EveryLabelShowsItsWholeCaption) {
  install_frameworkmac_services();
  bw::views::create_views_module_sources();
  NewDocumentDialogData data;
  std::unique_ptr<fw::Dialog> dialog(fw::LoadDialogLayout("File New Dialog"));
  ASSERT_NE(dialog, nullptr);
  std::vector<fw::Label*> labels;
  CollectLabels(dialog.get(), &labels);
  ASSERT_GE(labels.size(), 5u);
  for (fw::Label* label : labels) {
    const std::wstring caption = label->GetCaption();
    int32_t width = 0, height = 0;
    ASSERT_EQ(bw::platform::GetThemeTextDimensions(caption, 0, &width, &height), 0);
    EXPECT_LE(width, label->Width().Resolve()) << std::string(caption.begin(), caption.end());
  }
  dialog.reset();
  bw::views::destroy_views_module_sources();
}

TEST_F(FileNewDialog, WhatTheUserTypesCountsOnReturnAndGoesBackOnEscape) {
  install_frameworkmac_services();  // the native peers of the fields and pop-ups
  bw::views::create_views_module_sources();
  NewDocumentDialogData data;
  std::unique_ptr<fw::Dialog> dialog(fw::LoadDialogLayout("File New Dialog"));
  ASSERT_NE(dialog, nullptr);
  auto* width = views_dialog_test_support::FindBound<fw::Mac::MaskedEdit>(dialog.get(),
                                                                          "Dialog-FileNew-Width");
  ASSERT_NE(width, nullptr);
  auto* peer = dynamic_cast<fw::Mac::Dialog*>(dialog.get());
  ASSERT_NE(peer, nullptr);
  ASSERT_EQ(width->GetText(), L"800");
  bw::platform::SetKeyboardFocus(peer->GetWindowRef(), width->GetControl(), 1);
  for (uint8_t key : {uint8_t(8), uint8_t(8), uint8_t(8), uint8_t('1'), uint8_t('2'), uint8_t('0'),
                      uint8_t('0'), uint8_t(13)})
    PostKey(key);
  EXPECT_EQ(dialog->DoModal(), dialog->GetDefaultButton());
  EXPECT_FLOAT_EQ(data.width.GetValue(), 1200.0f);
  // Escape: what was typed is committed and then put back.
  bw::platform::SetKeyboardFocus(peer->GetWindowRef(), width->GetControl(), 1);
  for (uint8_t key : {uint8_t('5'), uint8_t(27)}) PostKey(key);
  EXPECT_EQ(dialog->DoModal(), dialog->GetCancelButton());
  EXPECT_FLOAT_EQ(data.width.GetValue(), 1200.0f);
  EXPECT_EQ(width->GetText(), L"1200");
  dialog.reset();
  bw::views::destroy_views_module_sources();
}

}  // namespace
}  // namespace new_document_dialog_test
