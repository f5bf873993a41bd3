#include "app/workspace/WorkspaceSettings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/brushes/VariantDigests.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/ContentFolders.h"
#include "app/services/MessageBoxes.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/SubstitutedTools.h"
#include "app/workspace/ContentDigests.h"
#include "foundation/VXResourceFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDamagedKey = "Error Messages|Settings File Damaged";

// Whether the file at `path` is there but holds no readable resource map.
// A file that cannot be opened for another reason (its permissions, a
// folder of that name) is the user's to mend and is left alone.
bool holds_damaged_map(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  const ResFileRefNum probe = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
  if (probe > 0) {
    CloseResFile(probe);
    return false;
  }
  return ResError() == kMapReadErr;
}

void report_damaged(const std::string& path, const std::string& kept) {
  std::fprintf(stderr,
               "brushwerk: %s: the settings file is damaged; it is kept as %s and the settings "
               "start from their defaults\n",
               path.c_str(), kept.c_str());
  TVXStringUTF8 name;
  name.AssignUTF8(fs::path(path).filename().string().c_str());
  ShowAlertText(Quarn::Brushwerk::Utility::GetTableString(GetStringTables(), kDamagedKey), name);
}

}  // namespace

bool open_workspace_settings(ResourceFile& primary) {
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentSupportLibraries, 0);
  if (name.Length() == 0) return false;
  int16_t status = 0;
  try {
    // A damaged file is set aside and made anew below: its "not found" is
    // then no news to the user.
    FailureScope first_open;
    status = primary.Open(name, kContentsOpenUserCopy, kWorkspaceSettingsType);
    TVXStringUTF8 folder;
    if (status != 0 && primary.GetUserFolderPath(folder)) {
      const std::string path = std::string(folder.UTF8CString()) + name.UTF8CString();
      if (holds_damaged_map(path)) {
        const std::string kept = path + kDamagedSettingsSuffix;
        std::error_code ec;
        fs::rename(path, kept, ec);
        if (!ec) {
          first_open.take();
          report_damaged(path, kept);
          status = primary.Open(name, kContentsOpenUserCopy, kWorkspaceSettingsType);
        }
      }
    }
    first_open.pass_on();
  } catch (const char*) {
    return false;  // the contents manager never set its items up
  }
  if (status != 0 || primary.GetRefNum() <= 0) return false;
  set_substituted_variant_file(primary.GetRefNum());
  set_variant_digest_file(primary.GetRefNum());
  return true;
}

bool open_presets_file(ResourceFile& settings, bool user_content, bool check_digest) {
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentGradientAndWeaveFolder, 0);
  if (name.Length() == 0) return false;
  int16_t status = 0;
  try {
    if (user_content) {
      status = settings.Open(name, kContentsOpenUserCopy, kWorkspaceSettingsType);
    } else {
      TVXStringUTF8 folder;
      std::error_code ec;
      // Only an application copy that is there is opened: a missing one is
      // not made inside the application's own folder.
      if (!settings.GetAppFolderPath(folder) ||
          !fs::is_regular_file(std::string(folder.UTF8CString()) + name.UTF8CString(), ec)) {
        set_stroke_settings_file(-1);
        Quarn::Brushwerk::Tools::reset_stroke_library();
        return true;
      }
      if (check_digest) {
        TVXStringUTF8 path = folder;
        path += name;
        // The same words as the other shipped files' digest checks.
        if (!file_digest_matches(name, path)) {
          (void)ShowAlertByKey("Error Messages|Hashing Mismatch", kMessageBoxInfo);
          return false;
        }
      }
      status = settings.Open(name, kContentsOpenInHome);
    }
  } catch (const char*) {
    return false;  // the contents manager never set its items up
  }
  if (status != 0 || settings.GetRefNum() <= 0) return false;
  set_stroke_settings_file(settings.GetRefNum());
  // The strokes menus list what this file holds.
  Quarn::Brushwerk::Tools::reset_stroke_library();
  return true;
}

void load_undo_levels_setting(int16_t file) {
  uint8_t stored = 0;
  set_undo_levels(file > 0 && read_resource_by_id(file, 1, &stored, kUndoLevelsType, kUndoLevelsId)
                      ? std::min<int16_t>(stored, kMostWorkspaceUndoLevels)
                      : kMostWorkspaceUndoLevels);
}
