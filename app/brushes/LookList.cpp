#include "app/brushes/LookList.h"

#include <memory>

#include "BrushEngine/host/EngineState.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/file_dialog.h"

namespace {

std::unique_ptr<LookList>& LookListHolder() {
  static std::unique_ptr<LookList> list;
  return list;
}

}  // namespace

void LookList::LoadItems() {
  std::vector<LookItem> loaded = list_looks(ResourceMapOf(looks_file_refnum()));
  items_ = std::move(loaded);
  if (items_.empty()) return;
  if (selection_ < 0 || selection_ >= int32_t(items_.size())) selection_ = 0;
}

int16_t LookList::LookIdAt(int32_t n) const {
  if (n < 0 || n >= int32_t(items_.size())) return 0;
  return items_[size_t(n)].picture_id;
}

bool LookList::SelectById(int16_t picture_id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].picture_id != picture_id) continue;
    selection_ = int32_t(i);
    return true;
  }
  return false;
}

bool LookList::ChooseItem(int32_t n) {
  const int16_t id = LookIdAt(n);
  if (id == 0) return false;
  selection_ = n;
  return apply_look(id);
}

bool LookList::SelectByName(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].name != name) continue;
    selection_ = int32_t(i);
    break;
  }
  return ChooseItem(selection_);
}

void LookList::Refresh() {
  const int16_t selected = LookIdAt(selection_);
  LoadItems();
  if (selected != 0) SelectById(selected);
  looks_library_refreshed();
}

LookList& look_list() {
  std::unique_ptr<LookList>& list = LookListHolder();
  if (!list) {
    list = std::make_unique<LookList>();
    list->LoadItems();
  }
  return *list;
}

bool make_current_look_pixels(uint32_t* pixels) {
  auto* target = dynamic_cast<picture*>(get_paint_target());
  const look_sampler_t sampler = engine_state().callbacks.get_layer_color_pixel_avg;
  if (target == nullptr || sampler == nullptr) return false;
  const QDRect area{0, 0, target->height, target->width};
  return make_look_pixels(target, area, sampler, pixels);
}

int16_t store_look_thumbnail(const std::string& name) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kLookPixelCount));
  if (!make_current_look_pixels(pixels.data())) return 0;
  TVXResourceMap* map = ResourceMapOf(looks_file_refnum());
  const int16_t id = store_look_pixels(map, name, pixels.data());
  if (id != 0 && map != nullptr) map->WriteResourceFile();
  look_list().Refresh();
  return id;
}

bool open_brush_looks_library() {
  bw::platform::FileDialogRequest request;
  request.kind = bw::platform::FileDialogKind::kOpen;
  const TVXStringUTF8 title = localized_string_or(1, 202, "Open Brush Looks Library");
  request.title = title.UTF8CString() != nullptr ? title.UTF8CString() : "";
  request.types = {kLooksFileType};
  request.selected_type = kLooksFileType;
  bw::platform::FileDialogReply reply;
  if (bw::platform::RunFileDialog(request, &reply) != bw::platform::FileDialogOutcome::kChosen ||
      reply.paths.empty() || !open_user_looks_library(reply.paths.front()))
    return false;
  look_list().Refresh();
  return true;
}

bool open_default_looks_library() {
  std::string path;
  if (!default_looks_library_path(&path) || !restore_default_looks_library(path)) return false;
  look_list().Refresh();
  return true;
}

bool reopen_default_looks_library() {
  std::string path;
  if (!default_looks_library_path(&path) || !switch_to_default_looks_library(path)) return false;
  look_list().Refresh();
  return true;
}

void destroy_look_selectors() {
  LookListHolder().reset();
}

void reset_look_list_for_tests() {
  LookListHolder().reset();
}
