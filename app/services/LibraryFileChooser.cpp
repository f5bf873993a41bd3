#include "app/services/LibraryFileChooser.h"

#include <unistd.h>

#include <vector>

#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"

namespace {

constexpr const char* kNewLibraryButton = "New\u2026";
constexpr int16_t kNewLibraryTitle = 7, kNewLibraryName = 6;

bool& new_library_pressed() {
  static bool pressed = false;
  return pressed;
}

// The open dialog's own area: New…, which ends the dialog.
void library_dialog_events(int32_t selector, void* parameters) {
  if (selector == kNavCBCustomize) {
    static_cast<NavCustomArea*>(parameters)->buttons.push_back(kNewLibraryButton);
  } else if (selector == kNavCBEvent) {
    new_library_pressed() = true;
    static_cast<NavCustomClick*>(parameters)->cancel = true;
  }
}

}  // namespace

bool choose_or_create_library_file(const std::string& prompt, std::string* path, uint32_t* type,
                                   uint32_t first_type, uint32_t second_type, uint32_t creator,
                                   FolderRef* remembered) {
  if (path == nullptr) return false;
  new_library_pressed() = false;
  std::vector<uint32_t> types{first_type};
  if (second_type != 0) types.push_back(second_type);
  std::string chosen;
  uint32_t chosen_type = 0;
  if (run_nav_get_file(&chosen, &chosen_type, prompt, types, nullptr, &library_dialog_events,
                       remembered)) {
    *path = chosen;
    if (type != nullptr) *type = chosen_type;
    return true;
  }
  if (!new_library_pressed()) return false;
  std::string target;
  if (!run_nav_put_file(&target,
                        localized_string_or(1, kNewLibraryTitle, "New Library").ToStdString(),
                        localized_string_or(1, kNewLibraryName, "Untitled").ToStdString(), nullptr,
                        nullptr, first_type, remembered))
    return false;
  // The user said to replace a file of that name (a folder stays).
  (void)::unlink(target.c_str());
  TVXStringUTF8 made;
  made.SetUTF8(target.c_str());
  if (!create_resource_file(made, first_type, creator)) return false;
  *path = target;
  if (type != nullptr) *type = first_type;
  return true;
}

void reset_library_file_chooser_for_tests() {
  new_library_pressed() = false;
}
