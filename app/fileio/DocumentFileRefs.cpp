#include "app/fileio/DocumentFileRefs.h"

#include <string>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/fileio/FileHelpers.h"
#include "platform/os/forks.h"

namespace bw::fileio {
namespace {

// The longest path the file system's representation takes.
constexpr size_t kMaxFileSystemPath = 5000;
constexpr uint32_t kMaxFolderPath = 1024;
constexpr OSErr kBadName = -37;

bool file_path(const canvas* document, std::string* path) {
  std::string folder = get_picture_folder(document).ToStdString();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  *path = folder + document->file_name.ToStdString();
  return path->size() <= kMaxFileSystemPath;
}

}  // namespace

OSErr picture_file_spec(const canvas* document, FSSpec* out) {
  if (document == nullptr || out == nullptr) return kMissingArgument;
  std::string path;
  if (!file_path(document, &path)) return kBadName;
  return PathToFSSpec(path.c_str(), out);
}

OSErr document_folder_ref(const canvas* document, FSRef* out) {
  if (document == nullptr || out == nullptr) return kMissingArgument;
  return PathToFSRef(get_picture_folder(document), out);
}

OSErr picture_file_ref(const canvas* document, FSRef* out) {
  if (document == nullptr || out == nullptr) return kMissingArgument;
  std::string path;
  if (!file_path(document, &path)) return kBadName;
  TVXStringUTF8 text;
  text.AssignUTF8(path.c_str());
  return PathToFSRef(text, out);
}

OSErr fsref_to_path(const FSRef& ref, TVXStringUTF8* out) {
  if (out == nullptr) return kMissingArgument;
  return FSRefToPath(ref, *out);
}

OSErr set_picture_folder_from_location(canvas* document, const FolderLocation* location) {
  if (document == nullptr || location == nullptr) return kMissingArgument;
  char buffer[kMaxFolderPath] = {};
  static const unsigned char kFolderItself[] = {0};
  const OSErr status = GetPOSIXPathOfLocation(location->volume, location->folder_id, kFolderItself,
                                              buffer, kMaxFolderPath);
  if (status == 0) set_picture_folder(document, buffer);
  return status;
}

OSErr delete_file(const canvas* document) {
  FSRef ref;
  const OSErr status = picture_file_ref(document, &ref);
  if (status != 0) return status;
  delete_file_at_path(ref.path);
  return flush_volume_of_ref(ref);
}

OSErr flush_volume_of_ref(const FSRef& ref) {
  if (ref.path.empty()) return kMissingArgument;
  return bw::platform::FlushVolumeOf(ref.path);
}

}  // namespace bw::fileio
