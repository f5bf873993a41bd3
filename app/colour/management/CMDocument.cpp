#include "app/colour/management/CMDocument.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/colour/ColourManagementSettings.h"
#include "app/document/model/DocumentColour.h"

namespace {

// A question switched off (not installed) answers as if the settings did
// not ask it.
ProfileChoice policy_choice(bool has_embedded, ProfileChoice base) {
  if (GetRGBPolicy() != 0) return base;
  return has_embedded ? ProfileChoice::kEmbedded : base;
}

struct ProfileHolder {
  ICMProfile* p = new_cm_profile();
  ~ProfileHolder() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

ProfileQuestions& profile_questions() {
  static ProfileQuestions questions;
  return questions;
}

void ICMDocument::CopyColorState(const ICMDocument& other) {
  SetColorManaged(other.IsColorManaged());
  SetUsesDefaultProfile(other.UsesDefaultProfile());
  SetEmbedProfile(other.GetEmbedProfile());
  AssignProfileFrom(other.GetProfile());
}

CMDocument::CMDocument(canvas* document)
    : document_(document), profile_(new_cm_profile()), display_transform_(new_cm_transform()) {
  if (profile_ != nullptr) profile_->OpenFile(get_default_rgb_profile_name());
  RebuildDisplayTransform(-1);
}

CMDocument::~CMDocument() {
  if (profile_ != nullptr) profile_->Release();
  if (display_transform_ != nullptr) display_transform_->Release();
}

void CMDocument::SetColorManaged(bool managed) {
  color_managed_ = managed;
  if (!managed) SetProofing(false);
}

void CMDocument::SetProofing(bool proofing) {
  proofing_ = proofing;
  if (proofing) SetColorManaged(true);
  RebuildDisplayTransform(-1);
}

void CMDocument::SetUsesDefaultProfile(bool uses) {
  uses_default_profile_ = uses;
  RebuildDisplayTransform(-1);
}

ICMTransform* CMDocument::GetDisplayTransform(int32_t display_index) {
  if (display_transform_ != nullptr && display_index != -1 &&
      display_index != display_transform_->GetDisplayIndex())
    RebuildDisplayTransform(display_index);
  return display_transform_;
}

int32_t CMDocument::GetDisplayIndex() const {
  return display_transform_ != nullptr ? display_transform_->GetDisplayIndex() : 0;
}

const bw::platform::ColourProfile* CMDocument::EffectiveReference() const {
  if (uses_default_profile_) return GetDefaultRGBProfile().Profile();
  return profile_ != nullptr ? profile_->Reference() : nullptr;
}

void CMDocument::RebuildDisplayTransform(int32_t display_index) {
  if (display_transform_ == nullptr) return;
  display_transform_->BuildFromReferenceForDisplay(EffectiveReference(), display_index, proofing_);
}

ICMProfile* CMDocument::AssignProfileFile(const std::wstring& path) {
  if (profile_ != nullptr) profile_->OpenFile(path);
  RebuildDisplayTransform(-1);
  return profile_;
}

ICMProfile* CMDocument::AssignProfileData(const void* bytes, size_t size) {
  if (profile_ != nullptr) profile_->OpenData(bytes, size);
  RebuildDisplayTransform(-1);
  return profile_;
}

ICMProfile* CMDocument::AssignProfileFrom(const ICMProfile* other) {
  if (other == nullptr || other == profile_) return profile_;
  if (!other->GetPath().empty()) return AssignProfileFile(other->GetPath());
  // CopyData is not const in the profile's interface; the copy reads only.
  auto* source = const_cast<ICMProfile*>(other);
  const uint32_t size = source->CopyData(nullptr, 0);
  if (size == 0) return profile_;
  std::vector<uint8_t> bytes(size);
  if (source->CopyData(bytes.data(), size) == size) AssignProfileData(bytes.data(), size);
  return profile_;
}

uint32_t CMDocument::CopyEffectiveProfileData(void* buffer, uint32_t size) const {
  if (!uses_default_profile_) return profile_ != nullptr ? profile_->CopyData(buffer, size) : 0;
  const bw::platform::ColourProfile* shared = GetDefaultRGBProfile().Profile();
  std::string bytes;
  if (shared == nullptr || !shared->Save(&bytes) || bytes.size() > 0xFFFFFFFFu) return 0;
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (buffer != nullptr && size >= needed)
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer));
  return needed;
}

bool CMDocument::ResolveProfile(ICMDocument* target, const void* bytes, size_t size,
                                const std::wstring& name, bool* convert_to_target, bool placing,
                                bool may_ask) {
  bool has_embedded = size != 0 && bytes != nullptr;
  if (convert_to_target != nullptr) *convert_to_target = false;
  ProfileHolder embedded;
  ProfileHolder default_rgb;
  if (embedded.p == nullptr || default_rgb.p == nullptr) return false;
  ProfileChoice base = ProfileChoice::kNoProfile;
  if (has_embedded) {
    if (embedded.p->OpenData(bytes, size) && embedded.p->IsRGB()) {
      default_rgb.p->OpenFile(get_default_rgb_profile_name());
    } else {
      embedded.p->OpenFile(get_default_rgb_profile_name());
      has_embedded = false;
    }
    base = ProfileChoice::kDefaultRGB;
  }
  // The target's profile is looked at, never copied: its reference stays
  // the target's alone.
  const ICMProfile* target_profile = target != nullptr ? target->GetProfile() : nullptr;
  const std::wstring target_name =
      target_profile != nullptr ? target_profile->GetDescription() : std::wstring();
  const ProfileQuestions& ask = profile_questions();
  std::wstring selected;
  ProfileChoice choice;
  if (placing) {
    choice = ProfileChoice::kTargetDocument;
    if (has_embedded && embedded.p->GetDescription() != target_name && ask.place != nullptr)
      choice = ask.place(embedded.p->GetDescription(), target_name);
  } else if (!may_ask) {
    choice = has_embedded ? ProfileChoice::kEmbedded : ProfileChoice::kDefaultRGB;
  } else if (GetAskOnMissingProfile() && !has_embedded && ask.missing != nullptr) {
    choice = ask.missing(name, &selected);
  } else if (has_embedded && GetAskOnProfileMismatch() &&
             embedded.p->GetDescription() != default_rgb.p->GetDescription() &&
             ask.mismatch != nullptr) {
    choice = ask.mismatch(name, embedded.p->GetDescription(), default_rgb.p->GetDescription(),
                          &selected);
  } else {
    choice = policy_choice(has_embedded, base);
  }

  switch (choice) {
    case ProfileChoice::kEmbedded:
      if (placing && target != nullptr) {
        if (auto* into = dynamic_cast<CMDocument*>(target);
            into != nullptr && into->Document() != nullptr && embedded.p->Reference() != nullptr)
          convert_picture_colours(
              into->Document(), *embedded.p->Reference(),
              static_cast<bw::platform::RenderingIntent>(GetSelectedRenderingIntent() & 3), false);
        target->AssignProfileData(bytes, size);
      } else {
        AssignProfileData(bytes, size);
      }
      break;
    case ProfileChoice::kDefaultRGB:
      AssignProfileFile(get_default_rgb_profile_name());
      break;
    case ProfileChoice::kSelected:
      if (!selected.empty()) {
        const CMSManager* manager = GetCMSManager();
        AssignProfileFile(manager != nullptr
                              ? FindProfilePathByName(manager->GetRGBProfiles(), selected)
                              : std::wstring());
      }
      break;
    case ProfileChoice::kTargetDocument:
      if (placing && !target_name.empty() && convert_to_target != nullptr)
        *convert_to_target = true;
      break;
    case ProfileChoice::kNoProfile:
      if (placing && target != nullptr) target->SetUsesDefaultProfile(true);
      SetUsesDefaultProfile(true);
      break;
    case ProfileChoice::kCancelled:
      break;
  }
  SetColorManaged(choice != ProfileChoice::kNoProfile);
  if (choice == ProfileChoice::kDefaultRGB || choice == ProfileChoice::kSelected ||
      choice == ProfileChoice::kTargetDocument)
    profile_changed_ = true;
  return choice != ProfileChoice::kCancelled;
}

ICMDocument* new_cm_document(canvas* document) {
  return new (std::nothrow) CMDocument(document);
}

CMYKImportConverter::CMYKImportConverter(const std::wstring& document_name)
    : profile(new_cm_profile()), transform(new_cm_transform()), name(document_name) {}

CMYKImportConverter::~CMYKImportConverter() {
  if (profile != nullptr) profile->Release();
  if (transform != nullptr) transform->Release();
}

bool PrepareCMYKImport(CMYKImportConverter* converter, ICMDocument* document, const void* bytes,
                       size_t size, bool placing, bool may_ask) {
  if (converter == nullptr || converter->profile == nullptr || converter->transform == nullptr ||
      document == nullptr)
    return false;
  ICMProfile* cmyk = converter->profile;
  bool has_embedded = size != 0 && bytes != nullptr;
  std::wstring default_name;
  if (has_embedded) {
    if (cmyk->OpenData(bytes, size) && cmyk->IsCMYK()) {
      ProfileHolder comparison;
      if (comparison.p != nullptr) {
        comparison.p->OpenFile(get_default_cmyk_profile_name());
        default_name = comparison.p->GetDescription();
      }
    } else {
      has_embedded = false;
    }
  }
  const uint8_t policy = GetCMYKPolicy();
  const ProfileQuestions& ask = profile_questions();
  auto ask_convert = [&](bool embedded) {
    return ask.convert_from_cmyk != nullptr &&
           ask.convert_from_cmyk(converter->name, embedded, cmyk, document->GetProfile());
  };
  if (!may_ask || placing) {
    if (!has_embedded) cmyk->OpenFile(get_default_cmyk_profile_name());
  } else if (has_embedded) {
    if (policy == 1) {
      if (GetAskOnProfileMismatch() && cmyk->GetDescription() != default_name) {
        if (!ask_convert(true)) return false;
      } else {
        cmyk->OpenFile(get_default_cmyk_profile_name());
      }
    } else if (policy != 0) {
      return false;
    }
  } else if (GetAskOnMissingProfile() || policy == 0) {
    if (!ask_convert(false)) return false;
  } else if (policy == 1) {
    cmyk->OpenFile(get_default_cmyk_profile_name());
  } else {
    return false;
  }
  converter->transform->DisposeWorld();
  return converter->transform->Build(cmyk, document->GetProfile(),
                                     GetSelectedCMEngine().value_or(0),
                                     GetSelectedRenderingIntent());
}

void ConvertCMYKRow(CMYKImportConverter* converter, void* source, void* destination,
                    uint16_t width) {
  if (converter == nullptr) return;
  apply_cm_transform_between(GetCMSManager(), converter->transform, source, true, destination,
                             size_t{width} * 4, 1);
}

bool resolve_read_document_profile(canvas* document, canvas* target, const void* bytes, size_t size,
                                   const std::wstring& name, bool placing, bool may_ask) {
  ICMDocument* cm = get_cm_document(document);
  if (cm == nullptr) return true;
  ICMDocument* into = placing ? get_cm_document(target) : nullptr;
  bool convert = false;
  if (!cm->ResolveProfile(into, bytes, size, name, &convert, placing, may_ask)) return false;
  if (convert && into != nullptr && into->GetProfile() != nullptr &&
      into->GetProfile()->Reference() != nullptr)
    convert_picture_colours(
        document, *into->GetProfile()->Reference(),
        static_cast<bw::platform::RenderingIntent>(GetSelectedRenderingIntent() & 3), false);
  return true;
}

CMYKImportConverter* begin_read_cmyk_import(canvas* document, const void* bytes, size_t size,
                                            const std::wstring& name, bool placing, bool may_ask) {
  ICMDocument* cm = get_cm_document(document);
  if (cm == nullptr) return nullptr;
  auto* converter = new (std::nothrow) CMYKImportConverter(name);
  if (converter != nullptr && !PrepareCMYKImport(converter, cm, bytes, size, placing, may_ask)) {
    delete converter;
    converter = nullptr;
  }
  return converter;
}

void convert_read_cmyk_row(CMYKImportConverter* converter, uint32_t* row, int32_t width) {
  if (converter == nullptr || row == nullptr) return;
  // In pieces a 16-bit width can say; matching in place is allowed.
  constexpr int32_t kPiece = 16384;
  for (int32_t x = 0; x < width; x += kPiece) {
    const int32_t n = std::min(kPiece, width - x);
    ConvertCMYKRow(converter, row + x, row + x, static_cast<uint16_t>(n));
    for (int32_t i = 0; i < n; ++i) row[x + i] &= 0x00FFFFFFu;
  }
}
