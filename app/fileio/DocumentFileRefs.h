// The file that belongs to a document, as the older core reaches it: its
// file record (volume, folder, name) and references from the canvas's
// folder and file name, storing a folder found by volume and folder id,
// and deleting the file with a flush of its file system.
//
// Each answers a file-layer status: 0 for success, -50 for a missing
// argument, otherwise the look-up's own code. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFolders.h"

class canvas;

namespace bw::fileio {

inline constexpr OSErr kMissingArgument = -50;

// A folder by volume reference number and folder id.
struct FolderLocation {
  int16_t volume = 0;
  int32_t folder_id = 0;
};

OSErr picture_file_spec(const canvas* document, FSSpec* out);
OSErr document_folder_ref(const canvas* document, FSRef* out);
OSErr picture_file_ref(const canvas* document, FSRef* out);
OSErr fsref_to_path(const FSRef& ref, TVXStringUTF8* out);
// Stores the folder's path as the document's folder when it can be found.
OSErr set_picture_folder_from_location(canvas* document, const FolderLocation* location);
// Deletes the document's file (a failed deletion is not reported) and
// flushes its file system; the resolution's status, else the flush's.
OSErr delete_file(const canvas* document);
// Flushes the file system that holds the reference's item, synchronously.
OSErr flush_volume_of_ref(const FSRef& ref);

}  // namespace bw::fileio
