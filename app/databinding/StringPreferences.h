// String preferences: named texts remembered between runs, above all the
// file of each library in use, so that it opens again at the next start and
// when a workspace is loaded.
//
// Each is declared once as a StringPreference with static lifetime. Its data
// source, "Brushwerk/Preferences/" + name (persistent), is made on first
// use; ReleaseStringPreferences deletes every source made (each writes its
// text into the preference document as it goes), at shutdown and before
// another workspace becomes current, so that the next use reads the text
// again from the document then current.
//
// At quit the data-source collection's shutdown writes every source made;
// the release that follows finds them written. GetStringPreference(key) of
// DataSource.h is the front end by name: it goes through the record of that
// name, and reads the bare key of the preferences file only for names no
// record declares. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "foundation/TVXStringUTF8.h"

namespace Quarn::Brushwerk::DataBinding {

inline constexpr const char* kStringPreferencePrefix = "Brushwerk/Preferences/";

class StringPreference {
 public:
  // Joins the global list of string preferences.
  StringPreference(std::string name, TVXStringUTF8 fallback);
  // A record whose default is the name of a content file or folder
  // (app/services/ContentFolders.h), looked up when the source is made.
  StringPreference(std::string name, int content_kind);
  // Leaves the list; a source still made is deleted (and writes its text).
  ~StringPreference();
  StringPreference(const StringPreference&) = delete;
  StringPreference& operator=(const StringPreference&) = delete;

  const std::string& Name() const { return name_; }
  const TVXStringUTF8& Default() const { return default_; }
  // The source when made, else null.
  DataSource<TVXStringUTF8>* Source() const { return source_.get(); }

 private:
  friend DataSource<TVXStringUTF8>& GetStringPreferenceSource(StringPreference& preference);
  friend void ReleaseStringPreferences();

  std::unique_ptr<DataSource<TVXStringUTF8>> source_;
  std::string name_;
  TVXStringUTF8 default_;
  int content_kind_ = 0;
};

// The record's source, made on first use (which reads the stored text once
// the data sources have been loaded).
DataSource<TVXStringUTF8>& GetStringPreferenceSource(StringPreference& preference);
// Stores the text; the listeners hear of it only when it differs (case
// counts).
void SetStringPreference(StringPreference& preference, const TVXStringUTF8& text);
// A copy of the current text.
TVXStringUTF8 GetStringPreference(StringPreference& preference);
// True when the text is not empty and names an existing file or folder.
bool StringPreferenceFileExists(StringPreference& preference);
// Deletes every record's source (each writes its text) and forgets it.
void ReleaseStringPreferences();

// The record of that name, or null.
StringPreference* FindStringPreference(const std::string& name);

// The program's records, made once at start-up (install): the libraries
// "UserLibraries/image_port_file", "sel_port_file", "grad_file",
// "nozzle_file", "pattern_file", "weave_file", "look_file" and
// "specific_temp_file_volume" start empty; "color_set_file",
// "brush_file", "grain_file", "frisket_file" and "portfolio_file" start
// with the name of their content (kinds 14, 16, 7, 3 and 9).
void DeclareProgramStringPreferences();

// The content names come from the services area above, which installs
// this from its install function; until then those defaults are empty.
using ContentNameProc = TVXStringUTF8 (*)(int kind);
void SetStringPreferenceContentNames(ContentNameProc proc);

// Releases the sources and forgets the content-name procedure (tests).
void reset_string_preferences_for_tests();

}  // namespace Quarn::Brushwerk::DataBinding
