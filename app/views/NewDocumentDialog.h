// The File New dialog of the layout files: size, resolution, orientation
// and name of a new document.
//
// Sizes are held in pixels and the resolution in pixels per inch whatever
// unit the user picks; a unit only switches the formatter through which the
// fields show and read their values, and the size fields take 1 to 5100
// pixels in every unit (50 to 600 pixels per inch). Size, resolution, both
// units and the orientation are persistent sources ("Dialog-FileNew-...")
// kept between runs; a cancelled run puts them back before they are stored.
// The name is made fresh for every run.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/Formatters.h"
#include "app/framework/Attribute.h"

// The values of the unit sources.
enum FileNewResolutionUnit : int16_t { kFileNewPerInch = 0, kFileNewPerCentimetre = 1 };
enum FileNewDimensionUnit : int16_t {
  kFileNewPixels = 0,
  kFileNewInches = 1,
  kFileNewCentimetres = 2,
};

// The preset formatters its layout binds ("Dialog-FileNew-Format-Orientation"
// and "-Resolution") are the views' module sources (ModuleSources.h).

class NewDocumentDialogData {
 public:
  using IDataFormatter = Quarn::Brushwerk::Framework::IDataFormatter;
  using FloatDataFormatter = Quarn::Brushwerk::Framework::FloatDataFormatter;
  using UnsignedIntegerDataFormatter = Quarn::Brushwerk::Framework::UnsignedIntegerDataFormatter;
  template <typename T>
  using DataSource = Quarn::Brushwerk::DataBinding::DataSource<T>;
  using IDataSource = Quarn::Brushwerk::DataBinding::IDataSource;

  NewDocumentDialogData();
  ~NewDocumentDialogData();
  NewDocumentDialogData(const NewDocumentDialogData&) = delete;
  NewDocumentDialogData& operator=(const NewDocumentDialogData&) = delete;

  void OnResolutionChanged(IDataSource* source);
  void OnResolutionUnitChanged(IDataSource* source);
  void OnDimensionUnitChanged(IDataSource* source);

  // In member order, as the layout binds them by name.
  FloatDataFormatter ppiFormatter;
  FloatDataFormatter ppcmFormatter;
  DataSource<IDataFormatter*> resolutionFormat;
  std::unique_ptr<DataSource<float>> resolution;
  DataSource<int16_t> resolutionUnit;  // 0 per inch, 1 per centimetre
  UnsignedIntegerDataFormatter pixelFormatter;
  FloatDataFormatter inchFormatter;
  FloatDataFormatter cmFormatter;
  DataSource<IDataFormatter*> dimensionFormat;
  DataSource<float> width;            // pixels
  DataSource<float> height;           // pixels
  DataSource<int16_t> dimensionUnit;  // 0 pixels, 1 inches, 2 centimetres
  DataSource<bool> orientation;       // true landscape
  DataSource<std::wstring> name;

 private:
  using Binding = Quarn::Brushwerk::DataBinding::ReflectBinding<NewDocumentDialogData>;
  Binding resolutionBinding_;
  Binding resolutionUnitBinding_;
  Binding dimensionUnitBinding_;
};

// What the dialog answers on OK, in the order of its outputs.
struct FileNewDialogResult {
  int16_t width = 0;           // pixels, after the orientation
  int16_t height = 0;          // pixels
  double resolution = 0.0;     // pixels per inch
  int16_t widthUnit = 0;       // 1 pixels, 2 inches, 3 centimetres
  int16_t heightUnit = 0;      // the same code
  int16_t resolutionUnit = 0;  // 1 per inch, 2 per centimetre
  uint32_t paperColor = 0;     // the current paper colour
  uint8_t flag = 0;            // always 0
  TVXStringUTF8 name;
};

// Runs "File New Dialog": true when OK ended it, and then `result` is
// written; false (and `result` untouched) when it was cancelled or there is
// no such layout.
bool RunFileNewDialog(FileNewDialogResult& result);

struct NewDocumentSettings;
// The New command's runner (DocumentWindowViewServices::run_new_dialog): under the
// feature "FileNewDialog" this dialog, otherwise the older New-image dialog
// (app/views/dialogs/NewImageDialog.h); the answer as the command's settings,
// paper colour and name. 1 OK, 0 Cancel, -1 when no dialog could be shown.
int16_t RunNewDialogForCommand(NewDocumentSettings* settings, uint32_t* paper, std::string* name);
