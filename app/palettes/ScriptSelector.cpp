#include "app/palettes/ScriptSelector.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/document/model/FloaterGeometry.h"
#include "app/framework/PixelHandle.h"
#include "app/scriptcore/PlaybackLoop.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"

namespace bp = bw::platform;
namespace cmd = Quarn::Brushwerk::Commands;

namespace palettes {

namespace script_selector_detail {

constexpr uint32_t kScriptType = 0x52454353;   // 'RECS'
constexpr uint32_t kPreviewType = 0x53455350;  // 'SESP'
constexpr uint32_t kBlank = 0x00FFFFFF;

std::unique_ptr<CScriptSelector>& instance() {
  static std::unique_ptr<CScriptSelector> selector;
  return selector;
}

uint32_t* pixels_of(bp::Handle h) {
  return reinterpret_cast<uint32_t*>(*h + 8);
}

// A new picture of that size, blank; null when memory is lacking.
bp::Handle blank_picture(int16_t side) {
  bp::Handle h = new_pixel_handle(side, side);
  if (h != nullptr) std::fill_n(pixels_of(h), size_t(side) * size_t(side), kBlank);
  return h;
}

// The 64 x 64 picture at 30 x 30; the picture itself when it cannot be
// resampled here.
bp::Handle at_preview_size(bp::Handle picture) {
  bp::Handle small =
      resize_pixel_handle(picture, CScriptSelector::kPreviewSide, CScriptSelector::kPreviewSide);
  if (small == nullptr || small == picture) return picture;
  bp::DisposeHandle(picture);
  return small;
}

// Restores the file that was current when the load began.
class CurrentResFileKept {
 public:
  CurrentResFileKept() : previous_(CurResFile()) {}
  ~CurrentResFileKept() { UseResFile(previous_); }
  CurrentResFileKept(const CurrentResFileKept&) = delete;
  CurrentResFileKept& operator=(const CurrentResFileKept&) = delete;

 private:
  ResFileRefNum previous_;
};

}  // namespace script_selector_detail

namespace ssd = script_selector_detail;

CScriptSelector::CScriptSelector() {
  set_state_resource(kStateResource);
  set_options_menu_id(kScriptSelectorOptionsMenu);
  LoadSavedState();
}

void CScriptSelector::LoadItems() {
  items_.clear();
  item_count_ = 0;
  const ScriptLibraryKind kind = player_state().current_library_kind;
  SessionDataFile* session =
      kind == ScriptLibraryKind::kSessionFile ? script_library_session_file() : nullptr;
  TVXResourceMap* map = kind == ScriptLibraryKind::kResourceFile
                            ? ResourceMapOf(script_library_resource_file())
                            : nullptr;
  const int32_t count = session != nullptr ? session_entry_count(session)
                        : map != nullptr   ? map->CountOf(ssd::kScriptType)
                                           : 0;
  if (count <= 0) return;
  reserve_tile_memory();
  const ssd::CurrentResFileKept kept;
  if (map != nullptr) UseResFile(script_library_resource_file());
  for (int32_t n = 1; n <= count; ++n) {
    std::string name;
    bp::Handle picture = nullptr;
    if (session != nullptr) {
      const int16_t index = session_entry_by_number(session, int16_t(n - 1));
      uint8_t stored[32] = {};
      if (index < 0 || !get_session_entry_name(session, index, stored)) continue;
      name.assign(reinterpret_cast<const char*>(stored + 1), stored[0]);
      picture = ssd::blank_picture(64);
      if (picture == nullptr) {
        items_.clear();
        return;
      }
      SessionPreview preview;
      if (get_session_entry_length(session, index) > 0 &&
          read_session_preview(session, index, &preview)) {
        std::copy(preview.pixels.begin(), preview.pixels.end(), ssd::pixels_of(picture));
        picture = ssd::at_preview_size(picture);
      }
    } else {
      TVXResource* script = nullptr;
      if (map->GetByIndex(ssd::kScriptType, n, &script, false) != kVXNoErr || script == nullptr)
        continue;
      const int16_t id = script->Id();
      name.assign(script->Name().Buffer(), script->Name().ByteLength());
      script->Release();
      TVXResource* stored = nullptr;
      std::vector<uint32_t> pixels;
      if (map->Get(ssd::kPreviewType, id, &stored, true) == kVXNoErr && stored != nullptr) {
        read_stored_preview(static_cast<const uint8_t*>(stored->Data()), stored->Size(), &pixels);
        stored->Release();
      }
      picture = ssd::blank_picture(pixels.empty() ? kPreviewSide : int16_t(64));
      if (picture == nullptr) {
        items_.clear();
        return;
      }
      if (!pixels.empty()) {
        std::copy(pixels.begin(), pixels.end(), ssd::pixels_of(picture));
        picture = ssd::at_preview_size(picture);
      }
    }
    auto cell = std::make_unique<CellInfo>();
    cell->SetName(name);
    cell->icon = picture;
    items_.push_back(std::move(cell));
  }
  item_count_ = uint32_t(items_.size());
  if (item_count_ == 0) return;
  if (selection_ >= item_count_) selection_ = 0;
  OnItemChosen();
}

void CScriptSelector::OnItemChosen() {
  const CellInfo* item = GetItem(selection_);
  if (item == nullptr) return;
  set_current_script_name(item->name);
  notify_data_source_flag(kCurrentScriptSource, true);
}

std::unique_ptr<cmd::CCommand> CScriptSelector::MakeItemCommand(int32_t n) {
  if (n < 0 || n >= GetItemCount()) return nullptr;
  const std::string name = GetItemName(n);
  const TVXStringUTF8 path(script_library_path().c_str());
  return std::make_unique<cmd::CCmdDoScript>(path.GetLastPathComponent(), name, name);
}

CScriptSelector& GetScriptSelector() {
  std::unique_ptr<CScriptSelector>& s = ssd::instance();
  if (!s) {
    s = std::make_unique<CScriptSelector>();
    s->LoadItems();
    s->ReloadItems();
  }
  return *s;
}

void register_script_selector() {
  cmd::set_library_selector(cmd::LibraryKind::kScript, [] { return &GetScriptSelector(); });
}

void dispose_script_selector() {
  ssd::instance().reset();
}

}  // namespace palettes
