#include "app/views/LayerPanel.h"

#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/view/ViewState.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Badge.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/ImageList.h"
#include "app/services/StringTables.h"
#include "app/tools/BrushTool.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Views {
namespace layer_panel_detail {

struct MergeMode {
  const wchar_t* key;
  int16_t method;
};

constexpr MergeMode kMergeModes[] = {
    {L"alg_opacity", 0},     {L"alg_dye_absorption", 1}, {L"alg_dissolve", 9},
    {L"alg_multiply", 11},   {L"alg_screen", 12},        {L"alg_overlay", 13},
    {L"alg_soft_light", 14}, {L"alg_hard_light", 15},    {L"alg_darken", 17},
    {L"alg_lighten", 18},    {L"alg_difference", 19},
};

constexpr int32_t kThumbnailSize = 256;
constexpr int32_t kRefreshMilliseconds = 1000;

// The document's cached thumbnail as a picture of its own: the cache's image
// lives only until the next change.
Utility::NativePicture* cached_thumbnail(canvas* document, cruiser* layer, int32_t size) {
  LayerThumbnailCache* cache = thumbnail_cache_of(document);
  if (cache == nullptr) return nullptr;
  const auto side = int16_t(size);
  PixMap* image = layer != nullptr ? cache->GetThumbnail(layer, side)
                                   : cache->GetDocumentThumbnail(document, side);
  if (image == nullptr || image->base_address == nullptr) return nullptr;
  const int32_t width = image->bounds.right - image->bounds.left;
  const int32_t height = image->bounds.bottom - image->bounds.top;
  const int32_t row_pixels = pixmap_row_bytes(*image) / 4;
  return Utility::NativePicture::FromData(image->base_address,
                                          size_t(row_pixels) * size_t(height) * 4, width, height,
                                          row_pixels, false, false);
}

struct PanelState {
  std::unique_ptr<MergeModeDataSource> mergeMode;
  // Lives for the process and is never destroyed with the statics: its
  // timer belongs to the event loop, whose timer list may already be gone
  // by then.
  Layers* layers = nullptr;
  LayerThumbnailMaker thumbnails = &cached_thumbnail;
};

PanelState& state() {
  static PanelState s;
  return s;
}

std::wstring name_key(const cruiser* item) {
  const char* utf8 = item->name.UTF8CString();
  return UTF8ToWString(utf8 != nullptr ? utf8 : "");
}

void follow_method(int16_t method) {
  if (state().mergeMode) state().mergeMode->MethodToMergeMode(method);
}

// The document's first layer-list notice makes the panel, so a layout bound
// to its sources finds them.
void follow_layer_list(bool /*has_shape*/) {
  Layers::Instance().Rebuild();
}

void follow_thumbnails(canvas* /*document*/) {
  Layers::Instance().MarkDirty();
}

void follow_brush_click(bool busy) {
  if (Layers* layers = Layers::Existing()) layers->SetPaused(busy);
}

void follow_visibility(cruiser* layer, bool visible) {
  if (Layers* layers = Layers::Existing()) layers->SetLayerVisible(layer, visible);
}

DataBinding::IDataSource* visibility_source_of(const std::wstring& key) {
  const Layers* layers = Layers::Existing();
  return layers != nullptr ? layers->VisibilitySource(key) : nullptr;
}

}  // namespace layer_panel_detail

namespace lpd = layer_panel_detail;

const wchar_t* merge_mode_key(int16_t method) {
  for (const lpd::MergeMode& m : lpd::kMergeModes)
    if (m.method == method) return m.key;
  return lpd::kMergeModes[0].key;
}

int16_t merge_mode_method(const std::wstring& key) {
  for (const lpd::MergeMode& m : lpd::kMergeModes)
    if (key == m.key) return m.method;
  return 0;
}

MergeModeDataSource::MergeModeDataSource() : mode_("current-merge-mode", L"alg_opacity", false) {
  mode_.AddListener(this, true);
}

MergeModeDataSource::~MergeModeDataSource() {
  mode_.RemoveListener(this);
}

void MergeModeDataSource::OnDataChanged(DataBinding::IDataSource* /*source*/) {
  set_layer_composite_method(merge_mode_method(mode_.GetValue()));
  apply_composite_method();
}

void MergeModeDataSource::MethodToMergeMode(int16_t method) {
  mode_.SetValue(merge_mode_key(method));
}

void set_layer_thumbnail_maker(LayerThumbnailMaker maker) {
  lpd::state().thumbnails = maker;
}

SelectLayerEventResponder::SelectLayerEventResponder(Layers* owner)
    : EventResponder("onSelectLayer"), owner_(owner) {}

void SelectLayerEventResponder::OnClick(DataBinding::IEventSender* sender,
                                        DataBinding::IEventArguments* /*arguments*/) {
  auto* button = dynamic_cast<Framework::Button*>(sender);
  if (button == nullptr) return;
  if (const std::wstring* key = button->GetCompareText()) owner_->SelectLayerByKey(*key);
}

ClickVisibilityBadge::ClickVisibilityBadge(Layers* owner)
    : EventResponder("visibility-badge-click"), owner_(owner) {}

void ClickVisibilityBadge::OnClick(DataBinding::IEventSender* sender,
                                   DataBinding::IEventArguments* /*arguments*/) {
  auto* badge = dynamic_cast<Framework::Badge*>(sender);
  if (badge == nullptr) return;
  if (const std::wstring* key = badge->GetCompareText()) owner_->ToggleVisibilityByKey(*key);
}

Layers::ThumbnailSource::ThumbnailSource()
    : DataSource<LayerPromises>("layers-thumbnail-source", LayerPromises(), false) {}

Layers::Layers()
    : currentLayer_("current-layer", TVXStringUTF8(), false),
      selectResponder_(this),
      visibilityResponder_(this),
      refreshTimer_(std::make_unique<Framework::Timer>(this, lpd::kRefreshMilliseconds)) {}

Layers::~Layers() {
  refreshTimer_.reset();
  // The promises give their pictures back to this keeper while it exists.
  thumbnails_.Shutdown();
  thumbnails_.StoreValue(LayerPromises());
}

Layers& Layers::Instance() {
  Layers*& layers = lpd::state().layers;
  if (layers == nullptr) layers = new Layers();
  return *layers;
}

Layers* Layers::Existing() {
  return lpd::state().layers;
}

void Layers::AddEntry(cruiser* item, LayerPromises& promises) {
  const std::wstring name = lpd::name_key(item);
  std::wstring key = name;
  for (int n = 2; entries_.count(key) != 0; ++n) key = name + L" (" + std::to_wstring(n) + L")";
  LayerEntry& entry = entries_[key];
  entry.layer = item;
  entry.visible = std::make_unique<DataBinding::DataSource<bool>>("", !floater_hidden(item), false);
  promises.emplace_back(key, this);
}

void Layers::Rebuild() {
  canvas* document = get_current_picture();
  if (!updatesEnabled_ || document == nullptr) return;
  LayerPromises promises;
  entries_.clear();
  AddEntry(document, promises);
  for_each_layer_and_group(document, [&](cruiser* layer) { AddEntry(layer, promises); });
  thumbnails_.StoreValue(promises);
  thumbnails_.NotifyListeners();
  currentLayer_.SetValue(TVXStringUTF8(KeyOf(document)));
  apply_to_selected_layers([this](cruiser* layer) {
    const std::wstring key = KeyOf(layer);
    if (!key.empty()) currentLayer_.SetValue(TVXStringUTF8(key));
  });
}

std::wstring Layers::KeyOf(const cruiser* item) const {
  for (const auto& [key, entry] : entries_)
    if (entry.layer == item) return key;
  return {};
}

void Layers::OnTimer() {
  if (!dirty_ || paused_) return;
  // A fresh promise has no picture: the list, told of the change, asks the
  // keeper again, and the last use of the old picture deletes it.
  // In place: the list's other promises keep their pictures.
  auto& promises = const_cast<LayerPromises&>(thumbnails_.GetValue());
  const char* current = currentLayer_.GetValue().UTF8CString();
  const std::wstring currentKey = UTF8ToWString(current != nullptr ? current : "");
  for (size_t i = 0; i < promises.size(); ++i) {
    const std::wstring key = promises[i].GetKey();
    if (i == 0) {
      promises[i] = Utility::NativePicturePromise(key, this);
    } else if (key == currentKey) {
      promises[i] = Utility::NativePicturePromise(key, this);
      break;
    }
  }
  thumbnails_.NotifyListeners();
  dirty_ = false;
}

Utility::NativePicture* Layers::CreatePicture(const std::wstring& key) {
  canvas* document = get_current_picture();
  LayerThumbnailMaker make = lpd::state().thumbnails;
  if (document == nullptr || make == nullptr) return nullptr;
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.layer == nullptr) return nullptr;
  cruiser* item = it->second.layer;
  if (item == document) return make(document, nullptr, lpd::kThumbnailSize);
  Utility::NativePicture* thumbnail = make(document, item, lpd::kThumbnailSize);
  if (thumbnail != nullptr && (item->flags & kFloaterLocked) != 0)
    thumbnail->CompositeCentered(GetLockPicture(), 0.5f, 0.5f);
  return thumbnail;
}

const Utility::NativePicture* Layers::GetLockPicture() {
  if (!lockLoaded_) {
    lockLoaded_ = true;
    const std::wstring path = Framework::GetFrameworkImagePath(L"LayersPalette/Lock.png");
    if (!path.empty()) lockPicture_.reset(Utility::LoadNativePicture(WStringToUTF8(path), 0, true));
  }
  return lockPicture_.get();
}

std::wstring Layers::GetName(const std::wstring& key) {
  if (feature_switch_on("Scriblo-UI")) return {};
  return Utility::GetTableStringWide(GetStringTables(), key, L'_');
}

cruiser* Layers::LayerForKey(const std::wstring& key) const {
  if (get_current_picture() == nullptr) return nullptr;
  auto it = entries_.find(key);
  return it != entries_.end() ? it->second.layer : nullptr;
}

void Layers::SelectLayerByKey(const std::wstring& key) {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (cruiser* item = LayerForKey(key)) {
    // The selection's own layer-list notice must not rebuild the list under
    // the click.
    updatesEnabled_ = false;
    if (item == document)
      clear_layer_selection(document, true);
    else
      select_layer(document, item, true, false, false);
    updatesEnabled_ = true;
  }
  currentLayer_.SetValue(TVXStringUTF8(key));
}

void Layers::ToggleVisibilityByKey(const std::wstring& key) {
  if (cruiser* item = LayerForKey(key)) toggle_floater_visibility(item);
}

DataBinding::IDataSource* Layers::VisibilitySource(const std::wstring& key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() ? it->second.visible.get() : nullptr;
}

void Layers::SetLayerVisible(cruiser* layer, bool visible) {
  auto it = entries_.find(KeyOf(layer));
  if (it != entries_.end() && it->second.visible) it->second.visible->SetValue(visible);
}

void Layers::Clear() {
  thumbnails_.StoreValue(LayerPromises());
  entries_.clear();
}

void install_layer_panel() {
  if (!lpd::state().mergeMode) lpd::state().mergeMode = std::make_unique<MergeModeDataSource>();
  simplified_composite_method_chosen.connect(&lpd::follow_method);
  layer_list_changed.connect(&lpd::follow_layer_list);
  layer_thumbnails_invalidated.connect(&lpd::follow_thumbnails);
  layer_panel_visibility_changed.connect(&lpd::follow_visibility);
  Tools::brush_click_busy.connect(&lpd::follow_brush_click);
  Framework::ImageListControl::SetLayerSourceFinder(&lpd::visibility_source_of);
}

void clear_layer_panel() {
  if (Layers* layers = Layers::Existing()) {
    layers->Clear();
    layers->StopRefresh();
  }
}

void reset_layer_panel_for_tests() {
  delete lpd::state().layers;
  lpd::state().layers = nullptr;
  lpd::state().mergeMode.reset();
  lpd::state().thumbnails = &lpd::cached_thumbnail;
}

}  // namespace Quarn::Brushwerk::Views
