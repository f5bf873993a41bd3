// The brush interface's three picture lists: one picture per brush of the
// brush list, per brush size and per opacity step. Each list is a named
// source of picture promises; the keys and their captions come from a
// section of the string tables, in the order of the entries' numbers, and a
// picture is read from its PNG file under the framework images folder only
// when an interface object asks for it.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/NativePicturePromise.h"

namespace Quarn::Brushwerk::Windows {

using PicturePromises = std::vector<Utility::NativePicturePromise>;

// What the three lists share; each list is one instance of a subclass.
class BrushPreviewList : public Utility::NativePicturePromiseKeeper {
 public:
  BrushPreviewList(const std::string& sourceName, std::wstring section, std::wstring folder);
  ~BrushPreviewList() override;

  // The caption of an entry: its text in the list's section (the tables'
  // placeholder when it has none).
  std::wstring GetName(const std::wstring& key) override;
  // True when a promise's key equals `name` exactly (case counts).
  bool HasKey(const std::wstring& name) const;
  // Empties the sequence of promises.
  void Clear();

  DataBinding::DataSource<PicturePromises>& Source() { return source_; }

 protected:
  // The key's PNG, null when the file is missing or does not decode.
  Utility::NativePicture* CreatePicture(const std::wstring& key) override;

 private:
  DataBinding::DataSource<PicturePromises> source_;
  std::wstring section_;
  std::wstring folder_;
};

class BrushListPreviews : public BrushPreviewList {
 public:
  BrushListPreviews();
  // Built on the first call.
  static BrushListPreviews& Instance();
  // Empties the list when it exists.
  static void Release();
  static bool HasKey(const std::wstring& name);
};

class BrushSizePreviews : public BrushPreviewList {
 public:
  BrushSizePreviews();
  static BrushSizePreviews& Instance();
  static void Release();
};

class BrushOpacityPreviews : public BrushPreviewList {
 public:
  BrushOpacityPreviews();
  static BrushOpacityPreviews& Instance();
  static void Release();
};

// Builds the three lists (start-up) and empties them (shutdown).
void create_brush_previews();
void release_brush_previews();

// Deletes the three lists (tests only).
void reset_brush_previews_for_tests();

}  // namespace Quarn::Brushwerk::Windows
