// The data side of the "Canvas Size" dialog: the named sources its layout
// binds to, and the formatters that show the width and height fields in
// pixels, inches or centimetres as the unit pop-up says.
//
// The Canvas Size command makes one on its stack with the document's size
// and resolution, runs the dialog, reads "Dialog-CanvasSize-NewWidth" and
// "Dialog-CanvasSize-NewHeight" on OK (pixels, 16.16) and destroys the
// dialog before this object. None of the sources is persistent: each run
// starts from the document's values.
//
// The fields accept 1 .. 16382 pixels, the largest side a picture can have,
// in every unit. A resolution that is not a positive number is taken as 72
// pixels per inch for the inch and centimetre scales, so no bound is
// infinite.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/databinding/DataSource.h"
#include "app/databinding/Formatters.h"
#include "app/framework/Attribute.h"

namespace Quarn::Brushwerk::Framework {

inline constexpr const char* kCanvasSizeOriginalFormatSource =
    "Dialog-CanvasSize-Dim-Format-Original";
inline constexpr const char* kCanvasSizeFormatSource = "Dialog-CanvasSize-Dim-Format";
inline constexpr const char* kCanvasSizeOriginalWidth = "Dialog-CanvasSize-OriginalWidth";
inline constexpr const char* kCanvasSizeOriginalHeight = "Dialog-CanvasSize-OriginalHeight";
inline constexpr const char* kCanvasSizeNewSize = "Dialog-CanvasSize-NewSize";
inline constexpr const char* kCanvasSizeNewWidth = "Dialog-CanvasSize-NewWidth";
inline constexpr const char* kCanvasSizeNewHeight = "Dialog-CanvasSize-NewHeight";
inline constexpr const char* kCanvasSizeUnit = "Dialog-CanvasSize-DimUnit";

// Unit pop-up values.
inline constexpr int16_t kCanvasUnitPixels = 0;
inline constexpr int16_t kCanvasUnitInches = 1;
inline constexpr int16_t kCanvasUnitCentimetres = 2;

inline constexpr float kCanvasSizeLargestSide = 16382.0f;

class CanvasSizeDialogData {
 public:
  CanvasSizeDialogData(float width, float height, float resolution);
  CanvasSizeDialogData(const CanvasSizeDialogData&) = delete;
  CanvasSizeDialogData& operator=(const CanvasSizeDialogData&) = delete;

  // 0 pixels, 1 inches, 2 centimetres; any other value keeps the formatter
  // shown.
  void OnUnitChanged(DataBinding::IDataSource* source);

  // The new size asked, 16.16 pixels.
  int32_t NewWidth() const { return newWidth_.GetValue(); }
  int32_t NewHeight() const { return newHeight_.GetValue(); }

  PixelDataFormatter& OriginalFormatter() { return originalFormatter_; }
  UnsignedIntegerDataFormatter& PixelFormatter() { return pixelFormatter_; }
  FloatDataFormatter& InchFormatter() { return inchFormatter_; }
  FloatDataFormatter& CentimetreFormatter() { return centimetreFormatter_; }

 private:
  // Members in the order they are made; the binding last, so it is the
  // first to go.
  PixelDataFormatter originalFormatter_;
  UnsignedIntegerDataFormatter pixelFormatter_;
  FloatDataFormatter inchFormatter_;
  FloatDataFormatter centimetreFormatter_;
  DataBinding::DataSource<IDataFormatter*> originalFormat_;
  DataBinding::DataSource<IDataFormatter*> format_;
  DataBinding::DataSource<int32_t> originalWidth_;
  DataBinding::DataSource<int32_t> originalHeight_;
  DataBinding::DataSource<int32_t> newSize_;
  DataBinding::DataSource<int32_t> newWidth_;
  DataBinding::DataSource<int32_t> newHeight_;
  DataBinding::DataSource<int16_t> unit_;
  DataBinding::ReflectBinding<CanvasSizeDialogData> unitBinding_;
};

}  // namespace Quarn::Brushwerk::Framework
