// The thumbnails a document keeps (Thumbnails.h), by source and size, so
// that the layer and channel lists, the simplified interface's layer panel
// and the effects that show a document thumbnail draw them without building
// them again.
//
// Two ordered maps: sources (a layer, the canvas itself, or a channel-list
// entry for a mask) to sizes to the owned thumbnail object, and sizes to the
// owned document thumbnail. At most one object per (source, size); layers
// and channel-list entries are different objects, so they share the first
// map. Nothing is evicted by age, count or memory: an object lives until
// its source is invalidated (MarkDocumentChanged and the commands that
// replace pixels) or the cache goes with its canvas. A second size makes a
// second object beside the first.
//
// An image a Get call answers stays owned by its thumbnail object and is
// valid until that object is invalidated or asked for another size: draw it
// at once and keep no copy. The key is the source's address: a dying layer
// or channel-list entry takes its entry out of every cache
// (forget_thumbnail_source), so a new object at that address never finds
// an old thumbnail.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "app/document/model/Thumbnails.h"

class canvas;
class cruiser;
struct channel_entry;

class LayerThumbnailCache {
 public:
  // A new empty cache, or null when it cannot be allocated.
  static LayerThumbnailCache* Create();
  // Drops every thumbnail and frees the cache; nothing for null.
  static void Destroy(LayerThumbnailCache* cache);

  // The layer's image at `size` (the current picture is the frame): the
  // canvas gets a canvas thumbnail, a group none (null, nothing cached),
  // shapes and text their own kinds, every other kind a layer thumbnail.
  // Null for a null layer, a size of 0 or less (the object is cached all
  // the same) or a failed build.
  PixMap* GetThumbnail(cruiser* layer, int16_t size);
  // A layer mask's (entry kind 4) and a user mask's (kinds 2 and 3) image.
  PixMap* GetMaskThumbnail(channel_entry* entry, int16_t size);
  PixMap* GetUserMaskThumbnail(channel_entry* entry, int16_t size);
  // The whole document's image at `size`, framed by `document`; null for a
  // null document with none cached.
  PixMap* GetDocumentThumbnail(canvas* document, int16_t size);

  // Every size of the source's thumbnails dropped (its entry stays, empty);
  // nothing for null.
  void InvalidateLayer(const void* source);
  // Every document thumbnail dropped.
  void InvalidateCanvas();
  // Everything dropped.
  void InvalidateAll();
  // The source's entry taken out, its thumbnails dropped.
  void Forget(const void* source);

  // True when no object of that source and size is cached; false for null.
  bool IsMissing(const void* source, int16_t size) const;
  CThumbnail* Find(const void* source, int16_t size) const;
  // Takes ownership; replaces any object of that source and size.
  void Insert(std::unique_ptr<CThumbnail> thumbnail, const void* source, int16_t size);

  // How many thumbnail objects are held, document thumbnails included.
  size_t object_count() const;

 private:
  LayerThumbnailCache() = default;
  PixMap* GetMask(channel_entry* entry, int16_t size, bool layer_mask);

  std::map<const void*, std::map<int32_t, std::unique_ptr<CThumbnail>>> sources_;
  std::map<int32_t, std::unique_ptr<CThumbnail>> documents_;
};

// Every live cache drops its entry for the source; called as a layer or a
// channel-list entry is destroyed.
void forget_thumbnail_source(const void* source);

// The cache of `document` (null without one, or for null).
LayerThumbnailCache* thumbnail_cache_of(const canvas* document);

// What MarkDocumentChanged asks of the idle step: refresh pending (set by
// every change) and rebuild lists (set by the tools). The idle step reads
// both and clears them once the mouse button is up.
struct ThumbnailRefreshPending {
  uint8_t refresh = 0;
  uint8_t rebuild_lists = 0;
};
ThumbnailRefreshPending& thumbnail_refresh_pending();
// The idle step: with a refresh pending and the button up, the lists that
// draw thumbnails are told ("Floater List" and "Mask List"; with rebuild
// lists the current document's channel list is rebuilt first), then "Info
// Preview", and both bytes are cleared. Nothing while the button is down:
// a drag's changes are shown once, after it.
void refresh_thumbnails_when_idle(bool button_down);
void reset_thumbnail_refresh_for_tests();
