// The folder each kind of open and save dialog last used, so that every
// dialog starts in its own folder: 23 slots, set to the user's Documents
// folder at start-up, kept as resource 'SVSF' 0 ("Saved SF State") in the
// current resource file between runs.
//
// A location is a volume (its reference number while the program runs) and
// a folder id of the foundation's node ids; volume 0 is an empty slot. The
// stored form names the volume, so a volume that is no longer mounted comes
// back as an empty slot.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::fileio {

struct DialogLocation {
  uint32_t directory = 0;
  int16_t volume = 0;
  bool empty() const { return volume == 0; }
};

inline constexpr int kSavedDialogSlots = 23;
// The slot of the older navigation dialogs.
inline constexpr int kLegacyNavigationSlot = 11;

class SavedSFState {
 public:
  virtual ~SavedSFState() = default;
  DialogLocation slots[kSavedDialogSlots];
};

// The instance, made empty on first use.
SavedSFState* get_saved_sf_state();
// Start-up: with `legacy_folder` (the content folder the older navigation
// dialogs start in, when "LegacyNavigationUI" is on) slot 11 takes it; every
// other slot takes the Documents folder (made when missing).
void init_saved_sf_state(SavedSFState* state, const std::string& legacy_folder);
// Reads and writes resource 'SVSF' 0 of the current resource file.
void restore_saved_sf_state(SavedSFState* state);
void save_saved_sf_state(SavedSFState* state);
void destroy_saved_sf_state();

// The slot of a library kind (1 paper ... 10 nozzles); -1 for other kinds.
int16_t library_kind_folder_slot(const SavedSFState* state, int16_t kind);

// The Documents folder as a location (made when missing); 0 or the error.
int16_t find_documents_folder(int16_t* volume, uint32_t* directory);
// The Documents folder's path: the lookup's error when it fails, else 1
// when the path is known and 0 when not.
int16_t documents_folder_path(std::string* path);
// The path of a location; empty when it cannot be found.
std::string dialog_location_path(const DialogLocation& location);
// The location of an existing folder; an empty one when it cannot be found.
DialogLocation dialog_location_of(const std::string& folder);

// The stored form: 904 bytes, magic 'MMMM', 18 packed slots.
inline constexpr uint32_t kSavedStateResourceType = 0x53565346;  // 'SVSF'
inline constexpr uint32_t kSavedStateMagic = 0x4D4D4D4D;         // 'MMMM'
inline constexpr size_t kSavedStateSize = 904;
std::vector<uint8_t> pack_saved_sf_state(const SavedSFState& state);
// False for another size or magic (nothing changed then).
bool unpack_saved_sf_state(const std::vector<uint8_t>& bytes, SavedSFState* state);

void reset_saved_sf_state_for_tests();

}  // namespace bw::fileio
