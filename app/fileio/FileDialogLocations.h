// The folders the file dialogs start in, remembered per kind of content.
//
// A location names the preference record (LocationRecords.h) that holds its
// folder: the key "Brushwerk/FileIO/IOLocations/" + the location's name.
// The code that runs a file dialog asks the location for the start folder
// (GetPath) and passes its key on to the dialog (GetKey); after a confirmed
// choice it stores the chosen folder (SetPath). A location keeps nothing in
// memory but its key: every call reads or writes the preference document,
// which reaches the disk when the preference store saves it. Where the
// preferences cannot be saved, nothing is written and GetPath answers "".
//
// Each getter's location is made on its first call; making it writes the
// default record (clean, guid, path, and for the Documents and Pictures
// kinds initial_loc) unless a record is stored, which is never reset or
// merged with the defaults. Folder texts are POSIX paths ending in "/".
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"

namespace bw::fileio {

inline constexpr const char* kLocationKeyPrefix = "Brushwerk/FileIO/IOLocations/";

class IFileDialogLocations {
 public:
  explicit IFileDialogLocations(const TVXStringUTF8& key) : key_(key) {}
  IFileDialogLocations(const IFileDialogLocations&) = default;
  IFileDialogLocations& operator=(const IFileDialogLocations&) = default;
  virtual ~IFileDialogLocations() = default;

  // The remembered folder; "" without a stored record or "path" entry.
  virtual std::wstring GetPath();
  // Stores the folder as the record's "path" (an empty text too); the other
  // entries stay.
  virtual void SetPath(const std::wstring& folder);
  // The key in the system text encoding, for the dialog.
  virtual std::string GetKey();

  const TVXStringUTF8& Key() const { return key_; }

 protected:
  // Writes the default record unless one is stored.
  void Register(const TVXStringUTF8& guid, const TVXStringUTF8& folder, bool with_initial);

 private:
  TVXStringUTF8 key_;
};

// A new record points at the user's Documents folder.
class FileDialogLocation_DefaultsToDocumentFolder : public IFileDialogLocations {
 public:
  FileDialogLocation_DefaultsToDocumentFolder(const TVXStringUTF8& key, const TVXStringUTF8& guid);
};

// A new record points at the user's Pictures folder.
class FileDialogLocation_DefaultsToPicturesFolder : public IFileDialogLocations {
 public:
  FileDialogLocation_DefaultsToPicturesFolder(const TVXStringUTF8& key, const TVXStringUTF8& guid);
};

// The colour sets' folder: the content root recorded when the record was
// made; SetPath changes nothing, so its dialogs always start there.
class FileDialogLocation_SupportFolder : public IFileDialogLocations {
 public:
  FileDialogLocation_SupportFolder();
  void SetPath(const std::wstring& folder) override;
};

IFileDialogLocations& SketchbookSaveAsLocation();
IFileDialogLocations& SketchbookOpenLocation();
IFileDialogLocations& FileSaveAsLocation();
IFileDialogLocations& FileOpenLocation();
IFileDialogLocations& MoviesLocation();
IFileDialogLocations& ImageHoseLocation();
IFileDialogLocations& FrisketsLocation();
IFileDialogLocations& SessionsLocation();
IFileDialogLocations& WeavingsLocation();
IFileDialogLocations& GradationsLocation();
IFileDialogLocations& LightingsLocation();
IFileDialogLocations& BrushLibraryLocation();
IFileDialogLocations& ColorMixerPadLocation();
IFileDialogLocations& CustomPalettesLocation();
IFileDialogLocations& BrushLooksLocation();
IFileDialogLocations& NozzlesLocation();
IFileDialogLocations& ImagePortfolioLocation();
IFileDialogLocations& PapersLocation();
IFileDialogLocations& PatternsLocation();
IFileDialogLocations& KeySetsLocation();
IFileDialogLocations& WorkspaceArchivesLocation();
IFileDialogLocations& ColorMixerColorsLocation();
IFileDialogLocations& SupportFolderLocation();

// The library mover's kinds of art-material library.
enum LibraryKind : int16_t {
  kLibraryPapers = 1,
  kLibraryFriskets = 2,
  kLibraryLooks = 3,
  kLibrarySessions = 4,
  kLibraryImagePortfolio = 5,
  kLibraryGradations = 6,
  kLibraryWeavings = 7,
  kLibraryLightings = 8,
  kLibraryPatterns = 9,
  kLibraryNozzles = 10,
};
// The location of a library kind; the papers' for every other number.
IFileDialogLocations& LibraryLocationForKind(int16_t kind);

// The user's Documents / Pictures folder, made when missing, with a final
// "/"; "" when it cannot be found or made.
TVXStringUTF8 UserDocumentsFolderPath();
TVXStringUTF8 UserPicturesFolderPath();

// The folder of a path, with its final "/" ("" for a bare name).
std::string folder_of_path(const std::string& path);

// Tests: forgets the locations made so far (the next getter call makes its
// location again, which writes its default record unless one is stored).
// Forgets every location made (the end of the run); the next getter call
// makes its location again from its stored record.
void dispose_file_dialog_locations();
void reset_file_dialog_locations_for_tests();

}  // namespace bw::fileio
