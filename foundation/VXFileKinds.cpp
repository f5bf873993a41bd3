#include "foundation/VXFileKinds.h"

#include "foundation/VXFile.h"

namespace {

struct KindState {
  TVXFileKindList* registry = nullptr;
  TVXNamedCodeList* namedCodes = nullptr;
};

KindState& KindGlobals() {
  static KindState state;
  return state;
}

}  // namespace

TVXFileKind::TVXFileKind(const TVXFileKind& other)
    : id_(other.id_), name_(other.name_), attribute_(other.attribute_) {
  for (uint32_t i = 0; i < other.types_.Size(); ++i) types_.Append(other.types_.Data()[i]);
}

TVXFileKind& TVXFileKind::operator=(const TVXFileKind& other) {
  if (this == &other) return *this;
  types_.SetSize(0);
  for (uint32_t i = 0; i < other.types_.Size(); ++i) types_.Append(other.types_.Data()[i]);
  id_ = other.id_;
  name_ = other.name_;
  attribute_ = other.attribute_;
  return *this;
}

bool TVXFileKind::HasType(const OSType& type) const {
  TVXArrayIterator it(types_);
  for (TVXArray::Element e = it.First(); it.HasMore(); e = it.Next()) {
    if (OSType(e) == type) return true;
  }
  return false;
}

bool TVXFileKind::AddType(const OSType& type) {
  if (HasType(type)) return true;
  return types_.Append(TVXArray::Element(type));
}

OSType TVXFileKind::TypeAt(uint16_t index) const {
  return index < types_.Size() ? OSType(types_.Data()[index]) : 0;
}

TVXFileKind* FindFileKindById(const TVXFileKindList& list, uint32_t id) {
  for (const TVXFileKind& k : list) {
    if (k.GetId() == id) return const_cast<TVXFileKind*>(&k);
  }
  return nullptr;
}

TVXFileKind* FindFileKindByType(const TVXFileKindList& list, const OSType& type) {
  for (const TVXFileKind& k : list) {
    if (k.HasType(type)) return const_cast<TVXFileKind*>(&k);
  }
  return nullptr;
}

TVXFileKind* FindFileKindForFile(const TVXFileKindList& list, IVXFile& file) {
  OSType type = 0;
  if (file.GetFileType(type) != kVXNoErr) return nullptr;
  return FindFileKindByType(list, type);
}

uint32_t FileKindIdForFile(const TVXFileKindList& list, IVXFile& file) {
  TVXFileKind* kind = FindFileKindForFile(list, file);
  return kind ? kind->GetId() : 0;
}

bool AllFileKindsShareAttribute(const TVXFileKindList& list) {
  if (list.Size() == 0) return true;
  uint32_t first = list[0].GetAttribute();
  for (const TVXFileKind& k : list) {
    if (k.GetAttribute() != first) return false;
  }
  return true;
}

TVXFileKindList* GetFileKindRegistry() {
  return KindGlobals().registry;
}

void InstallFileKindRegistry(TVXFileKindList* registry) {
  TVXFileKindList* old = KindGlobals().registry;
  KindGlobals().registry = registry;
  if (old != registry) delete old;
}

void RegisterNamedCode(uint32_t code, const TVXString& name) {
  KindState& s = KindGlobals();
  if (!s.namedCodes) {
    s.namedCodes = new (std::nothrow) TVXNamedCodeList;
    if (!s.namedCodes) return;
  }
  TVXNamedCode entry;
  entry.code = code;
  entry.name = name;
  s.namedCodes->Append(entry);
}

bool IsCodeRegistered(uint32_t code) {
  const TVXNamedCodeList* table = KindGlobals().namedCodes;
  if (!table) return false;
  for (const TVXNamedCode& e : *table) {
    if (e.code == code) return true;
  }
  return false;
}

const TVXNamedCodeList* GetNamedCodeTable() {
  return KindGlobals().namedCodes;
}

void ReleaseFileKindRegistry() {
  KindState& s = KindGlobals();
  delete s.registry;
  s.registry = nullptr;
  delete s.namedCodes;
  s.namedCodes = nullptr;
}
