#include "app/document/commands/LayerIndexPaths.h"

#include <cctype>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/ViewState.h"
#include "app/services/Status.h"

namespace layer_index_paths_detail {

// Index 0 is the first layer; 1, 2 ... count back from the last, stopping
// short of the first, which keeps index 0 only.
cruiser* layer_at(ListLinks* list, int64_t index) {
  if (list->next == list) return nullptr;
  if (index == 0) return floater_of(list->next);
  ListLinks* l = list->previous;
  for (int64_t n = 1; n < index && l != list->next; ++n) l = l->previous;
  return l != list->next ? floater_of(l) : nullptr;
}

bool read_index(const char** p, int64_t* out) {
  if (std::isdigit(static_cast<unsigned char>(**p)) == 0) return false;
  int64_t value = 0;
  while (std::isdigit(static_cast<unsigned char>(**p)) != 0) {
    // Beyond any list's length already: held there, never overflowing.
    if (value < 1000000000) value = value * 10 + (**p - '0');
    ++*p;
  }
  *out = value;
  return true;
}

// A path that is not one fails with nothing to tell; the three faults a
// user can read about answer their alert.
Status parse_level(canvas* document, ListLinks* list, const char* p) {
  Status unreadable = Status::from_code(kVXErrUserCancelled);
  if (*p != '/') return unreadable;
  ++p;
  for (;;) {
    int64_t index = 0;
    if (!read_index(&p, &index)) return unreadable;
    cruiser* layer = layer_at(list, index);
    if (layer == nullptr) {
      return Status::alert(kAlertLayerPathNoLayer);
    }
    if (*p == '/') {
      ListLinks* children = layer->kind == kFloaterGroup ? child_list(layer) : nullptr;
      if (children == nullptr) {
        return Status::alert(kAlertLayerPathNotGroup);
      }
      layer->expanded = 1;
      return parse_level(document, children, p);
    }
    if (document->current_floater == nullptr) SetCurrentFloater(document, layer);
    layer->selected = 1;
    if (*p == '\0') return Status::success();
    if (*p != ',') {
      return Status::alert(kAlertLayerPathBadCharacter);
    }
    ++p;
  }
}

}  // namespace layer_index_paths_detail

Status select_layers_by_path(const char* path) {
  canvas* document = get_current_picture();
  if (document == nullptr || path == nullptr) return Status::from_code(kVXErrUserCancelled);
  if (document->current_floater != nullptr)
    inval_picture_rect(document, document->current_floater_rect);
  SetCurrentFloater(document, nullptr);
  clear_selected_in_tree(document);
  Status result;
  if (*path != '\0')
    result = layer_index_paths_detail::parse_level(document, child_list(document), path);
  rebuild_channel_list();
  update_layer_commands(true);
  return result;
}
