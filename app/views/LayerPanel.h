// The simplified interface's layer panel: the objects behind its widgets.
// The merge-mode pop-up's source translates between the keys it shows and
// the layers' composite methods; the panel model publishes one picture
// promise per thumbnail (the canvas first, then the layers in walk order),
// the key of the current layer and a visibility source per entry, selects
// layers and toggles their visibility for its two click responders, and
// once a second refreshes the canvas's and the current layer's thumbnails
// when the document changed.
//
// An entry's key is the item's name; a later item whose name is taken (two
// layers of one name, or a layer named like the document) gets the name
// with " (2)", " (3)" ... after it, so every click reaches the item it was
// made for.
//
// Main thread only; the timer fires on the main event loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataListener.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/NativePicturePromise.h"
#include "app/framework/mac/Timer.h"
#include "foundation/TVXStringUTF8.h"

class canvas;
class cruiser;

namespace Quarn::Brushwerk::Views {

// The merge-mode key of a composite method ("alg_opacity" for a method with
// no key of its own) and the method of a key (0 for an unknown key).
const wchar_t* merge_mode_key(int16_t method);
int16_t merge_mode_method(const std::wstring& key);

// "current-merge-mode": a change applies its method to the current layer
// with undo.
class MergeModeDataSource : public DataBinding::IDataListener {
 public:
  MergeModeDataSource();
  ~MergeModeDataSource() override;
  // The change notification: the key's method set on the current layer,
  // then applied with undo.
  void OnDataChanged(DataBinding::IDataSource* source) override;
  // Shows the key of `method`; the same key again applies nothing.
  void MethodToMergeMode(int16_t method);
  DataBinding::DataSource<std::wstring>& Source() { return mode_; }

 private:
  DataBinding::DataSource<std::wstring> mode_;
};

// The 256-pixel thumbnail of the document (layer null) or of one of its
// layers, made by the owner of the document's thumbnail cache; null without
// one.
using LayerThumbnailMaker = Utility::NativePicture* (*)(canvas* document, cruiser* layer,
                                                        int32_t size);
void set_layer_thumbnail_maker(LayerThumbnailMaker maker);

using LayerPromises = std::vector<Utility::NativePicturePromise>;

class Layers;

class SelectLayerEventResponder : public DataBinding::EventResponder {
 public:
  explicit SelectLayerEventResponder(Layers* owner);
  void OnClick(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments) override;

 private:
  Layers* owner_;
};

class ClickVisibilityBadge : public DataBinding::EventResponder {
 public:
  explicit ClickVisibilityBadge(Layers* owner);
  void OnClick(DataBinding::IEventSender* sender, DataBinding::IEventArguments* arguments) override;

 private:
  Layers* owner_;
};

class Layers : public Utility::NativePicturePromiseKeeper, public Framework::ITimerClient {
 public:
  // The panel's thumbnail list: filled in place, then announced once.
  class ThumbnailSource : public DataBinding::DataSource<LayerPromises> {
   public:
    ThumbnailSource();
    using DataBinding::TypedDataSource<LayerPromises>::StoreValue;
  };

  struct LayerEntry {
    cruiser* layer = nullptr;  // the canvas or a layer; not owned
    std::unique_ptr<DataBinding::DataSource<bool>> visible;
  };

  Layers();
  ~Layers() override;

  // Made on the first call.
  static Layers& Instance();
  // Null before the first call.
  static Layers* Existing();

  void Rebuild();
  void MarkDirty() { dirty_ = true; }
  void SetLayerVisible(cruiser* layer, bool visible);
  // The visible flag of an entry's layer, which the image list's badge of
  // the entry shows (installed as its layer-source finder); null for a key
  // without an entry.
  DataBinding::IDataSource* VisibilitySource(const std::wstring& key) const;
  // Null without a current picture or for a key without an entry.
  cruiser* LayerForKey(const std::wstring& key) const;
  void SelectLayerByKey(const std::wstring& key);
  void ToggleVisibilityByKey(const std::wstring& key);
  void Clear();
  // The end of the run: no tick comes after it.
  void StopRefresh() { refreshTimer_.reset(); }
  // Held true while a stroke is painted: no refresh then.
  void SetPaused(bool paused) { paused_ = paused; }

  // The caption of an entry: empty under the simplified interface, else
  // the key looked up in the string tables with '_' between section and
  // entry.
  std::wstring GetName(const std::wstring& key) override;
  // One tick: the canvas's and the current layer's thumbnails are let go,
  // and the list announced, when the document changed and no stroke is
  // painted.
  void OnTimer() override;

  ThumbnailSource& Thumbnails() { return thumbnails_; }
  DataBinding::DataSource<TVXStringUTF8>& CurrentLayer() { return currentLayer_; }
  const std::map<std::wstring, LayerEntry>& Entries() const { return entries_; }
  // The key an item was given in the last rebuild; empty for none.
  std::wstring KeyOf(const cruiser* item) const;
  bool Dirty() const { return dirty_; }

 protected:
  // The thumbnail of an entry, with the lock drawn over a locked layer's.
  Utility::NativePicture* CreatePicture(const std::wstring& key) override;

 private:
  void AddEntry(cruiser* item, LayerPromises& promises);
  const Utility::NativePicture* GetLockPicture();

  ThumbnailSource thumbnails_;
  DataBinding::DataSource<TVXStringUTF8> currentLayer_;
  SelectLayerEventResponder selectResponder_;
  ClickVisibilityBadge visibilityResponder_;
  std::map<std::wstring, LayerEntry> entries_;
  std::unique_ptr<Framework::Timer> refreshTimer_;
  bool updatesEnabled_ = true;
  bool dirty_ = false;
  bool paused_ = false;
  std::unique_ptr<Utility::NativePicture> lockPicture_;
  bool lockLoaded_ = false;
};

// Makes the merge-mode source and follows the document's layer changes.
void install_layer_panel();
// For shutdown: empties the panel when it exists and stops its refresh, so
// no event-loop timer outlives the loop.
void clear_layer_panel();
void reset_layer_panel_for_tests();

}  // namespace Quarn::Brushwerk::Views
