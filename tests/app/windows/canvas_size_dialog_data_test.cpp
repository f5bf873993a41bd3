// The Canvas Size dialog's sources and its unit-switched formatters.
#include "app/windows/CanvasSizeDialogData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/databinding/DataSnapshot.h"
#include "app/databinding/DataSource.h"

namespace canvas_size_dialog_data_test {
namespace {

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;

template <typename T>
db::DataSource<T>* source(const char* name) {
  return dynamic_cast<db::DataSource<T>*>(db::GetDataSourceCollection()->Find(name));
}

fw::IDataFormatter* shown_formatter() {
  return source<fw::IDataFormatter*>(fw::kCanvasSizeFormatSource)->GetValue();
}

std::wstring shown_width() {
  return shown_formatter()->Format(source<int32_t>(fw::kCanvasSizeNewWidth), nullptr);
}

TEST(CanvasSizeDialogData, SourcesStartFromTheDocumentInFixedPoint) {
  fw::CanvasSizeDialogData data(800.0f, 600.0f, 72.0f);
  EXPECT_EQ(source<int32_t>(fw::kCanvasSizeOriginalWidth)->GetValue(), 52428800);
  EXPECT_EQ(source<int32_t>(fw::kCanvasSizeNewWidth)->GetValue(), 52428800);
  EXPECT_EQ(source<int32_t>(fw::kCanvasSizeOriginalHeight)->GetValue(), 39321600);
  EXPECT_EQ(source<int32_t>(fw::kCanvasSizeNewHeight)->GetValue(), 39321600);
  EXPECT_EQ(source<int32_t>(fw::kCanvasSizeNewSize)->GetValue(), 65536);
  EXPECT_EQ(source<int16_t>(fw::kCanvasSizeUnit)->GetValue(), 0);
  EXPECT_EQ(shown_formatter(), &data.PixelFormatter());
  EXPECT_EQ(source<fw::IDataFormatter*>(fw::kCanvasSizeOriginalFormatSource)->GetValue(),
            &data.OriginalFormatter());
  EXPECT_FALSE(source<int32_t>(fw::kCanvasSizeNewWidth)->IsPersistent());
}

TEST(CanvasSizeDialogData, TheSourcesLeaveWithTheObject) {
  { fw::CanvasSizeDialogData data(10.0f, 10.0f, 72.0f); }
  EXPECT_EQ(db::GetDataSourceCollection()->Find(fw::kCanvasSizeNewWidth), nullptr);
}

TEST(CanvasSizeDialogData, TheUnitSwitchesTheFormatterAndItsBounds) {
  fw::CanvasSizeDialogData data(800.0f, 600.0f, 72.0f);
  auto* unit = source<int16_t>(fw::kCanvasSizeUnit);
  unit->SetValue(fw::kCanvasUnitInches);
  EXPECT_EQ(shown_formatter(), &data.InchFormatter());
  EXPECT_EQ(shown_width(), L"11.11");
  EXPECT_FLOAT_EQ(data.InchFormatter().GetMinimum(), 1.0f / 72.0f);
  EXPECT_NEAR(data.InchFormatter().GetMaximum(), 16382.0 / 72.0, 1e-3);

  unit->SetValue(fw::kCanvasUnitCentimetres);
  EXPECT_EQ(shown_width(), L"28.22");
  EXPECT_NEAR(data.CentimetreFormatter().GetScale(), 28.346, 1e-3);
  EXPECT_NEAR(data.CentimetreFormatter().GetMinimum(), 0.0353, 1e-4);

  unit->SetValue(3);  // not a unit: the centimetres stay
  EXPECT_EQ(shown_formatter(), &data.CentimetreFormatter());
  unit->SetValue(fw::kCanvasUnitPixels);
  EXPECT_EQ(shown_formatter(), &data.PixelFormatter());
}

TEST(CanvasSizeDialogData, SidesUpToTheLargestPictureAreKept) {
  fw::CanvasSizeDialogData data(12000.0f, 600.0f, 300.0f);
  auto* width = source<int32_t>(fw::kCanvasSizeNewWidth);
  data.PixelFormatter().Parse(L"12000", width);
  EXPECT_EQ(width->GetValue(), 12000 * 65536);
  data.PixelFormatter().Parse(L"20000", width);
  EXPECT_EQ(width->GetValue(), 16382 * 65536);
  data.InchFormatter().Parse(L"40", width);  // 12000 pixels at 300 ppi
  EXPECT_EQ(width->GetValue(), 12000 * 65536);
}

TEST(CanvasSizeDialogData, AResolutionOfZeroGivesFiniteBounds) {
  fw::CanvasSizeDialogData data(800.0f, 600.0f, 0.0f);
  EXPECT_TRUE(std::isfinite(data.InchFormatter().GetMaximum()));
  EXPECT_TRUE(std::isfinite(data.CentimetreFormatter().GetMinimum()));
}

TEST(CanvasSizeDialogData, RestoringTheUnitSwitchesTheFormatterBack) {
  fw::CanvasSizeDialogData data(800.0f, 600.0f, 72.0f);
  auto* unit = source<int16_t>(fw::kCanvasSizeUnit);
  auto* width = source<int32_t>(fw::kCanvasSizeNewWidth);
  fw::DataSourceCollection snapshot;
  snapshot.SetAction(&fw::DataSourceCollection::CaptureSource);
  snapshot.AddDataSource(unit);
  snapshot.AddDataSource(width);
  unit->SetValue(fw::kCanvasUnitInches);
  width->SetValue(100 * 65536);
  snapshot.SetAction(&fw::DataSourceCollection::RestoreSource);
  snapshot.AddDataSource(unit);
  snapshot.AddDataSource(width);
  EXPECT_EQ(width->GetValue(), 52428800);
  EXPECT_EQ(shown_formatter(), &data.PixelFormatter());
}

}  // namespace
}  // namespace canvas_size_dialog_data_test
