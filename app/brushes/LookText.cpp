#include "app/brushes/LookText.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/brushes/LooksLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "platform/os/url.h"

namespace {

constexpr uint32_t kLookTextType = 0x54455854;     // 'TEXT'
constexpr uint32_t kLookTextCreator = 0x74747874;  // 'ttxt'

}  // namespace

bool write_look_text(const std::string& path) {
  const std::string& name = current_look_name();
  const auto exporter = bw::seams::current<LookTextServices>().export_look_text;
  int16_t script = 0;
  if (name.empty() || exporter == nullptr ||
      !look_script_id(ResourceMapOf(looks_file_refnum()), name, &script))
    return false;
  if (!exporter(looks_file_refnum(), script, path)) return false;
  bw::platform::FinderInfo info;
  info.type = kLookTextType;
  info.creator = kLookTextCreator;
  bw::platform::WriteFinderInfo(path, info);
  return true;
}

bool edit_look() {
  if (current_look_name().empty()) return false;
  // A folder of our own inside the private scratch folder: no fixed name in
  // a shared folder that another user could prepare.
  const std::string scratch = bw::platform::ScratchDir();
  if (scratch.empty()) return false;
  std::string pattern = scratch + "/editlook-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return false;
  const std::string folder(buffer.data());
  const std::string path = folder + "/EditLook.txt";

  bool changed = false;
  if (write_look_text(path) && std::filesystem::exists(path) &&
      bw::platform::OpenURLWithDefaultApplication(bw::platform::FileURLOfPath(path)) == 0) {
    const LookTextServices& text = bw::seams::current<LookTextServices>();
    if (text.confirm_look_edited != nullptr && text.confirm_look_edited() &&
        text.import_look_text != nullptr &&
        text.import_look_text(looks_file_refnum(), current_look_name(), path)) {
      if (TVXResourceMap* map = ResourceMapOf(looks_file_refnum())) map->WriteResourceFile();
      changed = true;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return changed;
}
