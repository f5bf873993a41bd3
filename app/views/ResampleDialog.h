// The Resample dialog of the layout files: a new pixel size and resolution
// for the current document, starting from its present ones.
//
// Width and height change together in proportion. With the constrain
// switch on, the pixel size stays instead and a changed physical size
// changes the resolution (within 50 to 600 pixels per inch). Size and
// resolution sources hold 16.16 fixed-point numbers (DataSource<int32_t>):
// pixels for sizes, pixels per inch for resolutions. Units only switch the
// formatters; the sizes take 1 to 5100 pixels in every unit.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/databinding/DataSource.h"
#include "app/databinding/Formatters.h"
#include "app/framework/Attribute.h"

// The values of the unit sources, and the documents' size unit codes.
enum ResampleResolutionUnit : int16_t { kResamplePerInch = 0, kResamplePerCentimetre = 1 };
enum ResampleDimensionUnit : int16_t {
  kResamplePixels = 0,
  kResampleInches = 1,
  kResampleCentimetres = 2,
  kResamplePercent = 3,
};
enum SizeUnitCode : int16_t {
  kSizeCodePixels = 1,
  kSizeCodeInches = 2,
  kSizeCodeCentimetres = 3,
  kSizeCodePercent = 7,
};

class ResampleDialogData {
 public:
  using IDataFormatter = Quarn::Brushwerk::Framework::IDataFormatter;
  using FloatDataFormatter = Quarn::Brushwerk::Framework::FloatDataFormatter;
  using UnsignedIntegerDataFormatter = Quarn::Brushwerk::Framework::UnsignedIntegerDataFormatter;
  using PixelDataFormatter = Quarn::Brushwerk::Framework::PixelDataFormatter;
  using DPIDataFormatter = Quarn::Brushwerk::Framework::DPIDataFormatter;
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;
  using IDataSource = Quarn::Brushwerk::DataBinding::IDataSource;

  // The document's width and height in pixels and resolution in pixels per
  // inch.
  ResampleDialogData(double width, double height, double resolution);
  ~ResampleDialogData();
  ResampleDialogData(const ResampleDialogData&) = delete;
  ResampleDialogData& operator=(const ResampleDialogData&) = delete;

  void OnResolutionChanged(IDataSource* source);
  void OnResolutionUnitChanged(IDataSource* source);
  void OnDimensionUnitChanged(IDataSource* source);
  void OnWidthChanged(IDataSource* source);
  void OnHeightChanged(IDataSource* source);
  void OnConstrainChanged(IDataSource* source);

  // In member order, as the layout binds them by name.
  FloatDataFormatter ppiFormatter;
  FloatDataFormatter ppcmFormatter;
  DataSource<IDataFormatter*> resolutionFormat;
  DataSource<int32_t> resolution;
  DataSource<int16_t> resolutionUnit;  // 0 per inch, 1 per centimetre
  PixelDataFormatter startingSizeFormatter;
  DPIDataFormatter startingResolutionFormatter;
  UnsignedIntegerDataFormatter pixelFormatter;
  FloatDataFormatter inchFormatter;
  FloatDataFormatter cmFormatter;
  FloatDataFormatter widthPercentFormatter;
  FloatDataFormatter heightPercentFormatter;
  DataSource<IDataFormatter*> widthFormat;
  DataSource<IDataFormatter*> heightFormat;
  DataSource<IDataFormatter*> startingSizeFormat;
  DataSource<IDataFormatter*> startingResolutionFormat;
  DataSource<int32_t> width;
  DataSource<int32_t> height;
  // 0 pixels, 1 inches, 2 centimetres, 3 percent of the starting size.
  DataSource<int16_t> dimensionUnit;
  DataSource<bool> constrain;
  DataSource<int32_t> startingWidth;
  DataSource<int32_t> startingHeight;
  DataSource<int32_t> startingResolution;

  double CurrentWidth() const { return currentWidth_; }
  double CurrentHeight() const { return currentHeight_; }
  double CurrentResolution() const { return currentResolution_; }

 private:
  using Binding = Quarn::Brushwerk::DataBinding::ReflectBinding<ResampleDialogData>;
  void SizeChanged(DataSource<int32_t>& changed, bool isWidth);

  Binding resolutionBinding_;
  Binding resolutionUnitBinding_;
  Binding dimensionUnitBinding_;
  Binding widthBinding_;
  Binding heightBinding_;
  Binding constrainBinding_;
  double documentWidth_;
  double documentHeight_;
  double documentResolution_;
  double currentWidth_;
  double currentHeight_;
  double currentResolution_;
  bool ready_ = false;
};

// The size unit codes of the documents (1 pixels, 2 inches, 3 centimetres,
// 7 percent) as the dialog's unit indexes (0-3) and back; -1 and back for
// any other.
int16_t ResampleUnitIndexForCode(int16_t code);
int16_t ResampleUnitCodeForIndex(int16_t index);

// What the dialog answers on OK, in the order of its outputs.
struct ResampleDialogResult {
  int16_t width = 0;           // pixels, rounded to the nearest
  int16_t height = 0;          // pixels
  double resolution = 0.0;     // pixels per inch
  int16_t sizeUnit = 0;        // unit code
  int16_t resolutionUnit = 0;  // 1 per inch, 2 per centimetre
  bool constrain = false;
};

// Runs "Resample Dialog" for the current document: true when OK ended it,
// and then `result` is written; false (`result` untouched) when cancelled,
// without a current document, or without the layout.
bool RunResampleDialog(ResampleDialogResult& result);
