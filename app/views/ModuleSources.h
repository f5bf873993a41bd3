// The named data sources, formatters and tables of the document windows and
// the older dialogs that the interface layouts find by name. They are made by
// create_views_module_sources from install_views_services (never by static
// initialisation: nothing depends on the order in which globals are made),
// so they exist before any layout loads; the persistent ones take their
// stored value at the start-up step that loads every data source.
//
//   "background-window-source"        short 1
//   "Dialog-FileNew-Format-Orientation", "Dialog-FileNew-Format-Resolution"
//                                     the File-New formatters below
//
// They start from these values at every launch. (The framework palettes'
// visibility sources are FrameworkPaletteStates.h's, the drawer's sources
// BrushDrawer.h's.)
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/Formatters.h"

namespace bw::views {

inline constexpr const char* kFileNewOrientationFormatSource = "Dialog-FileNew-Format-Orientation";
inline constexpr const char* kFileNewResolutionFormatSource = "Dialog-FileNew-Format-Resolution";

// The File-New dialog's orientation (a DataSource<bool>, true for landscape)
// as the texts "FileNewPreset|Landscape" and "FileNewPreset|Portrait"; any
// text other than the landscape one reads as portrait.
class OrientationDataFormatter : public Quarn::Brushwerk::Framework::IDataFormatter {
 public:
  std::wstring Format(Quarn::Brushwerk::DataBinding::IDataSource* source,
                      Quarn::Brushwerk::Framework::IFormatHost* host) override;
  void Parse(const std::wstring& text, Quarn::Brushwerk::DataBinding::IDataSource* source) override;
};

// The File-New dialog's resolution (a DataSource<float>, pixels per inch) as
// the preset texts "FileNewPreset|Screen" (96), "Print" (150) and
// "HighQuality" (300): a value within 0.1 of a preset (the difference taken
// in single precision) shows its text, any other value the empty text; a
// text that is none of the three leaves the source unchanged.
class ResolutionDataFormatter : public Quarn::Brushwerk::Framework::IDataFormatter {
 public:
  std::wstring Format(Quarn::Brushwerk::DataBinding::IDataSource* source,
                      Quarn::Brushwerk::Framework::IFormatHost* host) override;
  void Parse(const std::wstring& text, Quarn::Brushwerk::DataBinding::IDataSource* source) override;
};

void create_views_module_sources();
// The sources leave the collection; the persistent ones store their value.
void destroy_views_module_sources();

}  // namespace bw::views
