#include "app/document/model/LayerThumbnailCache.h"

#include <new>
#include <set>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"

namespace {

ThumbnailRefreshPending g_pending;

// The caches alive now: one per canvas, so a dying source asks a few.
std::set<LayerThumbnailCache*>& live_caches() {
  static std::set<LayerThumbnailCache*> caches;
  return caches;
}

std::unique_ptr<CThumbnail> make_layer_thumbnail(cruiser* layer) {
  if (auto* document = dynamic_cast<canvas*>(layer))
    return std::unique_ptr<CThumbnail>(new (std::nothrow) CCanvasThumbnail(document));
  switch (layer->kind) {
    case kFloaterGroup:
      return nullptr;
    case kFloaterShape:
      return std::unique_ptr<CThumbnail>(new (std::nothrow) CShapeThumbnail(layer));
    case kFloaterText:
      return std::unique_ptr<CThumbnail>(new (std::nothrow) CTextThumbnail(layer));
    default:
      return std::unique_ptr<CThumbnail>(new (std::nothrow) CLayerThumbnail(layer));
  }
}

}  // namespace

LayerThumbnailCache* LayerThumbnailCache::Create() {
  auto* cache = new (std::nothrow) LayerThumbnailCache();
  if (cache == nullptr) return nullptr;
  try {
    live_caches().insert(cache);
  } catch (const std::bad_alloc&) {
    delete cache;
    return nullptr;
  }
  return cache;
}

void LayerThumbnailCache::Destroy(LayerThumbnailCache* cache) {
  if (cache == nullptr) return;
  live_caches().erase(cache);
  cache->InvalidateAll();
  delete cache;
}

void LayerThumbnailCache::Forget(const void* source) {
  sources_.erase(source);
}

void forget_thumbnail_source(const void* source) {
  if (source == nullptr) return;
  for (LayerThumbnailCache* cache : live_caches()) cache->Forget(source);
}

PixMap* LayerThumbnailCache::GetThumbnail(cruiser* layer, int16_t size) {
  if (layer == nullptr) return nullptr;
  CThumbnail* thumbnail = Find(layer, size);
  if (thumbnail == nullptr) {
    std::unique_ptr<CThumbnail> made = make_layer_thumbnail(layer);
    if (!made) return nullptr;
    thumbnail = made.get();
    Insert(std::move(made), layer, size);
  }
  return thumbnail->GetImage(size, get_current_picture());
}

PixMap* LayerThumbnailCache::GetMask(channel_entry* entry, int16_t size, bool layer_mask) {
  if (entry == nullptr) return nullptr;
  CThumbnail* thumbnail = Find(entry, size);
  if (thumbnail == nullptr) {
    std::unique_ptr<CThumbnail> made(
        layer_mask ? static_cast<CThumbnail*>(new (std::nothrow) CLayerMaskThumbnail(entry))
                   : new (std::nothrow) CUserMaskThumbnail(entry));
    if (!made) return nullptr;
    thumbnail = made.get();
    Insert(std::move(made), entry, size);
  }
  return thumbnail->GetImage(size, get_current_picture());
}

PixMap* LayerThumbnailCache::GetMaskThumbnail(channel_entry* entry, int16_t size) {
  return GetMask(entry, size, true);
}

PixMap* LayerThumbnailCache::GetUserMaskThumbnail(channel_entry* entry, int16_t size) {
  return GetMask(entry, size, false);
}

PixMap* LayerThumbnailCache::GetDocumentThumbnail(canvas* document, int16_t size) {
  auto it = documents_.find(size);
  if (it == documents_.end()) {
    if (document == nullptr) return nullptr;
    std::unique_ptr<CThumbnail> made(new (std::nothrow) CDocumentThumbnail(document));
    if (!made) return nullptr;
    it = documents_.emplace(int32_t(size), std::move(made)).first;
  }
  return it->second->GetImage(size, document);
}

void LayerThumbnailCache::InvalidateLayer(const void* source) {
  if (source == nullptr) return;
  auto it = sources_.find(source);
  if (it != sources_.end()) it->second.clear();
}

void LayerThumbnailCache::InvalidateCanvas() {
  documents_.clear();
}

void LayerThumbnailCache::InvalidateAll() {
  for (auto& [source, sizes] : sources_) sizes.clear();
  sources_.clear();
  InvalidateCanvas();
}

bool LayerThumbnailCache::IsMissing(const void* source, int16_t size) const {
  if (source == nullptr) return false;
  return Find(source, size) == nullptr;
}

CThumbnail* LayerThumbnailCache::Find(const void* source, int16_t size) const {
  auto it = sources_.find(source);
  if (it == sources_.end()) return nullptr;
  auto found = it->second.find(size);
  return found != it->second.end() ? found->second.get() : nullptr;
}

void LayerThumbnailCache::Insert(std::unique_ptr<CThumbnail> thumbnail, const void* source,
                                 int16_t size) {
  sources_[source][size] = std::move(thumbnail);
}

size_t LayerThumbnailCache::object_count() const {
  size_t n = documents_.size();
  for (const auto& [source, sizes] : sources_) n += sizes.size();
  return n;
}

LayerThumbnailCache* thumbnail_cache_of(const canvas* document) {
  return document != nullptr ? document->thumbnail_cache : nullptr;
}

ThumbnailRefreshPending& thumbnail_refresh_pending() {
  return g_pending;
}

void refresh_thumbnails_when_idle(bool button_down) {
  if (g_pending.refresh == 0 || button_down) return;
  if (g_pending.rebuild_lists != 0) rebuild_channel_list();
  notify_data_source_state(ds_name_to_id("Floater List"), false, false);
  notify_data_source_state(ds_name_to_id("Mask List"), false, false);
  notify_data_source_state(ds_name_to_id("Info Preview"), false, false);
  g_pending = {};
}

void reset_thumbnail_refresh_for_tests() {
  g_pending = {};
}
