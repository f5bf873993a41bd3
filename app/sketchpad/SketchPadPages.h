// What the Sketch Pad publishes for its layouts: the flag that the book has
// more than one page, the responder that turns a click on a page thumbnail
// into a page switch, and the data behind the "New Page Dialog" and "New
// Sketch Pad Dialog" layouts (NewPageBookDialogData). The page list and the
// current page are the book's own sources (SketchbookStore.h).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/databinding/DataListener.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/Formatters.h"

namespace Quarn::Brushwerk::Scriblo {

class Sketchbook;

// "more-than-one-sketchbook-page": true while the book has two pages or
// more; it follows the page list it listens to.
class SketchPageMoreThanOne : public DataBinding::DataSource<bool>,
                              public DataBinding::IDataListener {
 public:
  SketchPageMoreThanOne();
  void OnDataChanged(DataBinding::IDataSource* source) override;
  // The one instance, made at start (install) and destroyed at shutdown.
  static SketchPageMoreThanOne& Instance();
  static void Destroy();
};

// "onSketchbookNavigatePage": a page thumbnail (a button whose item key is
// the page id) was clicked.
class SketchbookNavigationResponder : public DataBinding::EventResponder {
 public:
  explicit SketchbookNavigationResponder(Sketchbook* book);
  void HandleEvent(DataBinding::IEvent* event, DataBinding::IEventSender* sender,
                   DataBinding::IEventArguments* arguments) override;
  // The switch a click asks for (tests and the handler).
  void Navigate(const std::wstring& pageId);

 private:
  Sketchbook* book_;
};

// The data sources of the new-page and new-book dialogs. Sizes and the
// resolution are 16.16 fixed point; the formatters show them in the unit
// chosen (pixels, inches or centimetres; pixels per inch or per cm).
class NewPageBookDialogData : public DataBinding::EventResponder {
 public:
  using IDataFormatter = Framework::IDataFormatter;
  template <typename T>
  using DataSource = DataBinding::DataSource<T>;

  // With a book: the new-page dialog, starting from the book's parameters
  // (nothing remembered). Without: the new-book dialog, which remembers the
  // user's last choice and looks for a free default name.
  explicit NewPageBookDialogData(Sketchbook* book);
  ~NewPageBookDialogData() override;

  void OnResolutionChanged();
  void OnResUnitChanged();
  void OnDimUnitChanged();

  // The choice in pixels (rounded) and pixels per inch.
  int16_t WidthPixels() const;
  int16_t HeightPixels() const;
  double ResolutionPpi() const;

  Framework::FloatDataFormatter ppiFormatter;
  Framework::FloatDataFormatter ppcmFormatter;
  DataSource<IDataFormatter*> resolutionFormat;
  DataSource<int32_t> resolution;
  DataSource<int16_t> resUnit;
  Framework::UnsignedIntegerDataFormatter pixelFormatter;
  Framework::FloatDataFormatter inchFormatter;
  Framework::FloatDataFormatter cmFormatter;
  DataSource<IDataFormatter*> dimFormat;
  DataSource<int32_t> width;
  DataSource<int32_t> height;
  DataSource<int16_t> dimUnit;
  DataSource<std::wstring> name;
  DataSource<std::wstring> saveLocation;

 private:
  class Reflect;
  void SetRanges(float r);
  std::unique_ptr<Reflect> onResolution_;
  std::unique_ptr<Reflect> onResUnit_;
  std::unique_ptr<Reflect> onDimUnit_;
};

// 16.16 of a value, rounded as the dialogs store it.
int32_t to_fixed(double value);

}  // namespace Quarn::Brushwerk::Scriblo
