#include "app/fileio/FileDialogLocations.h"

#include <array>
#include <memory>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/fileio/LocationRecords.h"
#include "app/services/ContentFolders.h"
#include "foundation/TextEncoding.h"
#include "platform/os/paths.h"

namespace bw::fileio {

namespace file_dialog_locations_detail {

namespace db = Quarn::Brushwerk::DataBinding;
using RecordSource = db::DataSource<LocationRecord>;

// A persistent source of the record under `key`, holding the stored record
// when there is one and `initial` otherwise. A registry not loaded yet would
// not read the stored record, and the source would then write `initial`
// over it as it goes: the read is made here in that case.
std::unique_ptr<RecordSource> open_record(const TVXStringUTF8& key, const LocationRecord& initial) {
  auto source = std::make_unique<RecordSource>(key.UTF8String(), initial, true);
  if (!db::GetDataSourceCollection()->IsLoaded()) source->LoadPreference();
  return source;
}

std::string folder_with_slash(const std::string& folder) {
  if (folder.empty() || !bw::platform::MakeDirs(folder, 0755)) return {};
  return folder.back() == '/' ? folder : folder + "/";
}

TVXStringUTF8 utf8(const std::string& text) {
  TVXStringUTF8 s;
  s.SetUTF8(text.c_str());
  return s;
}

// The entry holding the folder.
TVXStringUTF8 path_entry() {
  return utf8("path");
}

enum Slot : size_t {
  kSketchbookSaveAs,
  kSketchbookOpen,
  kFileSaveAs,
  kFileOpen,
  kMovies,
  kImageHose,
  kFriskets,
  kSessions,
  kWeavings,
  kGradations,
  kLightings,
  kBrushLibrary,
  kColorMixerPad,
  kCustomPalettes,
  kBrushLooks,
  kNozzles,
  kImagePortfolio,
  kPapers,
  kPatterns,
  kKeySets,
  kWorkspaceArchives,
  kColorMixerColors,
  kSupportFolder,
  kSlotCount
};

struct Registration {
  const char* name;
  const char* guid_suffix;  // the last two digits of the shared GUID
  bool pictures;
};

// In slot order (the support folder has a registration of its own).
constexpr Registration kRegistrations[kSupportFolder] = {
    {"SketchbookSaveAs", "01", false},
    {"SketchbookOpen", "02", false},
    {"FileSaveAs", "03", true},
    {"FileOpen", "04", true},
    {"Movies", "05", false},
    {"ImageHose", "06", false},
    {"Friskets", "07", false},
    {"Sessions", "08", false},
    {"Weavings", "09", false},
    {"Gradations", "10", false},
    {"Lightings", "11", false},
    {"BrushLibrary", "12", false},
    {"ColorMixerPad", "13", false},
    {"CustomPalettes", "14", false},
    {"BrushLooks", "15", false},
    {"Nozzles", "16", false},
    {"ImagePortfolio", "17", false},
    {"Papers", "18", false},
    {"Patterns", "19", false},
    {"KeySets", "20", false},
    {"WorkspaceArchives", "21", false},
    {"ColorMixerColors", "24", false},
};

std::array<std::unique_ptr<IFileDialogLocations>, kSlotCount>& locations() {
  static std::array<std::unique_ptr<IFileDialogLocations>, kSlotCount> all;
  return all;
}

IFileDialogLocations& location(Slot slot) {
  std::unique_ptr<IFileDialogLocations>& made = locations()[slot];
  if (made) return *made;
  if (slot == kSupportFolder) {
    made = std::make_unique<FileDialogLocation_SupportFolder>();
    return *made;
  }
  const Registration& r = kRegistrations[slot];
  const TVXStringUTF8 key = utf8(std::string(kLocationKeyPrefix) + r.name);
  const TVXStringUTF8 guid =
      utf8(std::string("{7959682E-6135-4740-B899-B7ABCD7E91") + r.guid_suffix + "}");
  if (r.pictures)
    made = std::make_unique<FileDialogLocation_DefaultsToPicturesFolder>(key, guid);
  else
    made = std::make_unique<FileDialogLocation_DefaultsToDocumentFolder>(key, guid);
  return *made;
}

}  // namespace file_dialog_locations_detail

namespace fdl = file_dialog_locations_detail;

std::wstring IFileDialogLocations::GetPath() {
  const auto source = fdl::open_record(key_, LocationRecord{});
  const LocationRecord& record = source->GetValue();
  const auto it = record.find(fdl::path_entry());
  return it != record.end() ? it->second.ToWString() : std::wstring();
}

void IFileDialogLocations::SetPath(const std::wstring& folder) {
  const auto source = fdl::open_record(key_, LocationRecord{});
  LocationRecord record = source->GetValue();
  record[fdl::path_entry()] = TVXStringUTF8(folder);
  source->SetValue(record);
}

std::string IFileDialogLocations::GetKey() {
  return WStringToSystemString(key_.ToWString());
}

void IFileDialogLocations::Register(const TVXStringUTF8& guid, const TVXStringUTF8& folder,
                                    bool with_initial) {
  LocationRecord defaults;
  defaults[fdl::utf8("clean")] = fdl::utf8("true");
  defaults[fdl::utf8("guid")] = guid;
  defaults[fdl::path_entry()] = folder;
  if (with_initial) defaults[fdl::utf8("initial_loc")] = folder;
  // Opened and closed at once: the stored record, or the defaults, is
  // written back.
  fdl::open_record(key_, defaults);
}

FileDialogLocation_DefaultsToDocumentFolder::FileDialogLocation_DefaultsToDocumentFolder(
    const TVXStringUTF8& key, const TVXStringUTF8& guid)
    : IFileDialogLocations(key) {
  Register(guid, UserDocumentsFolderPath(), true);
}

FileDialogLocation_DefaultsToPicturesFolder::FileDialogLocation_DefaultsToPicturesFolder(
    const TVXStringUTF8& key, const TVXStringUTF8& guid)
    : IFileDialogLocations(key) {
  Register(guid, UserPicturesFolderPath(), true);
}

FileDialogLocation_SupportFolder::FileDialogLocation_SupportFolder()
    : IFileDialogLocations(fdl::utf8(std::string(kLocationKeyPrefix) + "SupportFolder")) {
  TVXStringUTF8 folder;
  if (!GetContentFolders().GetFolderPath(kFolderContentRoot, folder)) folder = TVXStringUTF8();
  Register(fdl::utf8("{1F414619-032B-4161-9D46-451EC7D70A0D}"), folder, false);
}

void FileDialogLocation_SupportFolder::SetPath(const std::wstring& /*folder*/) {}

IFileDialogLocations& SketchbookSaveAsLocation() {
  return fdl::location(fdl::kSketchbookSaveAs);
}
IFileDialogLocations& SketchbookOpenLocation() {
  return fdl::location(fdl::kSketchbookOpen);
}
IFileDialogLocations& FileSaveAsLocation() {
  return fdl::location(fdl::kFileSaveAs);
}
IFileDialogLocations& FileOpenLocation() {
  return fdl::location(fdl::kFileOpen);
}
IFileDialogLocations& MoviesLocation() {
  return fdl::location(fdl::kMovies);
}
IFileDialogLocations& ImageHoseLocation() {
  return fdl::location(fdl::kImageHose);
}
IFileDialogLocations& FrisketsLocation() {
  return fdl::location(fdl::kFriskets);
}
IFileDialogLocations& SessionsLocation() {
  return fdl::location(fdl::kSessions);
}
IFileDialogLocations& WeavingsLocation() {
  return fdl::location(fdl::kWeavings);
}
IFileDialogLocations& GradationsLocation() {
  return fdl::location(fdl::kGradations);
}
IFileDialogLocations& LightingsLocation() {
  return fdl::location(fdl::kLightings);
}
IFileDialogLocations& BrushLibraryLocation() {
  return fdl::location(fdl::kBrushLibrary);
}
IFileDialogLocations& ColorMixerPadLocation() {
  return fdl::location(fdl::kColorMixerPad);
}
IFileDialogLocations& CustomPalettesLocation() {
  return fdl::location(fdl::kCustomPalettes);
}
IFileDialogLocations& BrushLooksLocation() {
  return fdl::location(fdl::kBrushLooks);
}
IFileDialogLocations& NozzlesLocation() {
  return fdl::location(fdl::kNozzles);
}
IFileDialogLocations& ImagePortfolioLocation() {
  return fdl::location(fdl::kImagePortfolio);
}
IFileDialogLocations& PapersLocation() {
  return fdl::location(fdl::kPapers);
}
IFileDialogLocations& PatternsLocation() {
  return fdl::location(fdl::kPatterns);
}
IFileDialogLocations& KeySetsLocation() {
  return fdl::location(fdl::kKeySets);
}
IFileDialogLocations& WorkspaceArchivesLocation() {
  return fdl::location(fdl::kWorkspaceArchives);
}
IFileDialogLocations& ColorMixerColorsLocation() {
  return fdl::location(fdl::kColorMixerColors);
}
IFileDialogLocations& SupportFolderLocation() {
  return fdl::location(fdl::kSupportFolder);
}

IFileDialogLocations& LibraryLocationForKind(int16_t kind) {
  switch (kind) {
    case kLibraryFriskets:
      return FrisketsLocation();
    case kLibraryLooks:
      return BrushLooksLocation();
    case kLibrarySessions:
      return SessionsLocation();
    case kLibraryImagePortfolio:
      return ImagePortfolioLocation();
    case kLibraryGradations:
      return GradationsLocation();
    case kLibraryWeavings:
      return WeavingsLocation();
    case kLibraryLightings:
      return LightingsLocation();
    case kLibraryPatterns:
      return PatternsLocation();
    case kLibraryNozzles:
      return NozzlesLocation();
    default:
      return PapersLocation();
  }
}

TVXStringUTF8 UserDocumentsFolderPath() {
  return fdl::utf8(fdl::folder_with_slash(bw::platform::DocumentsDir()));
}

TVXStringUTF8 UserPicturesFolderPath() {
  return fdl::utf8(fdl::folder_with_slash(bw::platform::PicturesDir()));
}

std::string folder_of_path(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void dispose_file_dialog_locations() {
  for (auto& made : fdl::locations()) made.reset();
}

void reset_file_dialog_locations_for_tests() {
  dispose_file_dialog_locations();
}

}  // namespace bw::fileio
