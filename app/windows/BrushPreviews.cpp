#include "app/windows/BrushPreviews.h"

#include <utility>

#include "app/framework/ObjectFactory.h"
#include "app/framework/TableStrings.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Windows {
namespace brush_previews_detail {

template <typename List>
std::unique_ptr<List>& slot() {
  static std::unique_ptr<List> list;
  return list;
}

template <typename List>
List& instance() {
  std::unique_ptr<List>& list = slot<List>();
  if (!list) list = std::make_unique<List>();
  return *list;
}

template <typename List>
void release() {
  if (slot<List>()) slot<List>()->Clear();
}

// A promise per entry of the section, in the order of the entries'
// numbers, whatever the alphabetical order of their keys.
PicturePromises promises_of(const std::wstring& section,
                            Utility::NativePicturePromiseKeeper* keeper) {
  const StringTables& tables = GetStringTables();
  const int32_t count = tables.SectionSize(section);
  PicturePromises promises;
  promises.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i)
    promises.emplace_back(Utility::GetTableKeyByIndex(tables, section, i), keeper);
  return promises;
}

}  // namespace brush_previews_detail

namespace bpd = brush_previews_detail;

BrushPreviewList::BrushPreviewList(const std::string& sourceName, std::wstring section,
                                   std::wstring folder)
    : source_(sourceName, bpd::promises_of(section, this), false),
      section_(std::move(section)),
      folder_(std::move(folder)) {
  // Made with its promises already in it, so a list waiting for the source
  // by name hears of them once.
  source_.NotifyListeners();
}

BrushPreviewList::~BrushPreviewList() {
  // The promises give their pictures back to this keeper: let them go while
  // it still exists.
  source_.Shutdown();
  Clear();
}

std::wstring BrushPreviewList::GetName(const std::wstring& key) {
  return GetStringTables().Lookup(section_, key);
}

bool BrushPreviewList::HasKey(const std::wstring& name) const {
  for (const Utility::NativePicturePromise& promise : source_.GetValue())
    if (promise.GetKey() == name) return true;
  return false;
}

void BrushPreviewList::Clear() {
  source_.SetValue(PicturePromises());
}

Utility::NativePicture* BrushPreviewList::CreatePicture(const std::wstring& key) {
  if (key.empty()) return nullptr;
  const std::wstring path = Framework::GetFrameworkImagePath(folder_ + key + L".png");
  if (path.empty()) return nullptr;
  return Utility::LoadNativePicture(WStringToUTF8(path), 0, true);
}

BrushListPreviews::BrushListPreviews()
    : BrushPreviewList("brush-image-source", L"BrushKeyStrings", L"BrushList/") {}
BrushListPreviews& BrushListPreviews::Instance() {
  return bpd::instance<BrushListPreviews>();
}
void BrushListPreviews::Release() {
  bpd::release<BrushListPreviews>();
}
bool BrushListPreviews::HasKey(const std::wstring& name) {
  return Instance().BrushPreviewList::HasKey(name);
}

BrushSizePreviews::BrushSizePreviews()
    : BrushPreviewList("brush-size-image-source", L"BrushSizeKeyStrings", L"BrushSize/") {}
BrushSizePreviews& BrushSizePreviews::Instance() {
  return bpd::instance<BrushSizePreviews>();
}
void BrushSizePreviews::Release() {
  bpd::release<BrushSizePreviews>();
}

BrushOpacityPreviews::BrushOpacityPreviews()
    : BrushPreviewList("brush-opacity-image-source", L"BrushOpacityKeyStrings", L"BrushOpacity/") {}
BrushOpacityPreviews& BrushOpacityPreviews::Instance() {
  return bpd::instance<BrushOpacityPreviews>();
}
void BrushOpacityPreviews::Release() {
  bpd::release<BrushOpacityPreviews>();
}

void create_brush_previews() {
  BrushListPreviews::Instance();
  BrushSizePreviews::Instance();
  BrushOpacityPreviews::Instance();
}

void release_brush_previews() {
  BrushListPreviews::Release();
  BrushSizePreviews::Release();
  BrushOpacityPreviews::Release();
}

void reset_brush_previews_for_tests() {
  bpd::slot<BrushListPreviews>().reset();
  bpd::slot<BrushSizePreviews>().reset();
  bpd::slot<BrushOpacityPreviews>().reset();
}

}  // namespace Quarn::Brushwerk::Windows
