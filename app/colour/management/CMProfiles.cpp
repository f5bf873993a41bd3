#include "app/colour/management/CMProfiles.h"

#include <cstring>
#include <new>
#include <string>

#include "app/colour/ColourManagementSettings.h"
#include "app/views/ScreenGeometry.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/display.h"

namespace {

using bw::platform::ColourProfile;
using bw::platform::ColourTransform;
using bw::platform::RenderingIntent;

constexpr uint32_t kRGBSpace = 0x52474220;      // 'RGB '
constexpr uint32_t kCMYKSpace = 0x434D594B;     // 'CMYK'
constexpr uint32_t kMonitorClass = 0x6D6E7472;  // 'mntr'
constexpr uint32_t kPrinterClass = 0x70727472;  // 'prtr'
// The path location of the profile open holds the path and its zero in
// 256 bytes; longer paths have always failed, and documents and settings
// that name one keep failing the same way.
constexpr size_t kMaxProfilePathBytes = 255;

RenderingIntent to_intent(uint8_t intent) {
  return intent <= 3 ? static_cast<RenderingIntent>(intent) : RenderingIntent::kPerceptual;
}

void reverse_words(void* pixels, size_t count) {
  auto* w = static_cast<uint32_t*>(pixels);
  for (size_t i = 0; i < count; ++i) w[i] = __builtin_bswap32(w[i]);
}

}  // namespace

void ICMProfile::Release() {
  delete this;
}

void ICMProfile::Close() {
  reference_.reset();
  path_.clear();
  name_.clear();
}

bool Mac_CMProfile::Adopt(std::unique_ptr<ColourProfile> profile) {
  if (profile == nullptr) return false;
  name_ = profile->WideDescription();
  if (name_.empty()) return false;
  reference_ = std::move(profile);
  return true;
}

bool Mac_CMProfile::OpenFile(const std::wstring& path) {
  Close();
  // Paths are bytes on this system; a wide path is their UTF-8.
  const std::string narrow = WStringToUTF8(path);
  if (narrow.empty() || narrow.size() > kMaxProfilePathBytes) return false;
  if (!Adopt(ColourProfile::FromFile(narrow))) {
    Close();
    return false;
  }
  path_ = path;
  return true;
}

bool Mac_CMProfile::OpenData(const void* bytes, size_t size) {
  Close();
  if (!Adopt(ColourProfile::FromMemory(bytes, size))) {
    Close();
    return false;
  }
  return true;
}

uint32_t Mac_CMProfile::CopyData(void* buffer, uint32_t size) {
  if (reference_ == nullptr) return 0;
  std::string bytes;
  if (!reference_->Save(&bytes) || bytes.size() > 0xFFFFFFFFu) return 0;
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (buffer != nullptr && size >= needed) std::memcpy(buffer, bytes.data(), needed);
  return needed;
}

bool Mac_CMProfile::IsRGB() const {
  return reference_ != nullptr && reference_->ColourSpace() == kRGBSpace;
}

bool Mac_CMProfile::IsCMYK() const {
  return reference_ != nullptr && reference_->ColourSpace() == kCMYKSpace;
}

bool Mac_CMProfile::IsOutputDevice() const {
  if (reference_ == nullptr) return false;
  const uint32_t device = reference_->DeviceClass();
  return device == kMonitorClass || device == kPrinterClass;
}

CMProfileDate Mac_CMProfile::GetDate() const {
  int f[6] = {};
  if (reference_ == nullptr || !reference_->CreationDate(f)) return {};
  auto pack = [](int high, int low) {
    return (static_cast<uint32_t>(high) << 16) + static_cast<uint32_t>(low & 0xFFFF);
  };
  return {pack(f[0], f[1]), pack(f[2], f[3]), pack(f[4], f[5])};
}

Mac_CMDisplayProfile::Mac_CMDisplayProfile(int32_t display_index) {
  // The window system's profile for the display when it gives a readable
  // RGB one; standard RGB otherwise.
  std::string bytes;
  if (bw::platform::DisplayICCProfile(display_index, &bytes)) {
    reference_ = ColourProfile::FromMemory(bytes.data(), bytes.size());
    if (reference_ != nullptr && reference_->ColourSpace() != kRGBSpace) reference_.reset();
  }
  if (reference_ == nullptr) reference_ = ColourProfile::StandardRGB();
  if (reference_ != nullptr) name_ = reference_->WideDescription();
}

ICMProfile* new_cm_profile() {
  return new (std::nothrow) Mac_CMProfile();
}

ICMTransform::ICMTransform()
    : engine_(GetSelectedCMEngine().value_or(0)), display_index_(GetScreenGeometry().mainIndex()) {}

void ICMTransform::Release() {
  delete this;
}

bool ICMTransform::BuildFromReferenceForDisplay(const ColourProfile* source, int32_t display_index,
                                                bool proof) {
  DisposeWorld();
  if (display_index != -1) display_index_ = display_index;
  engine_ = GetSelectedCMEngine().value_or(0);
  if (source == nullptr) return false;
  Mac_CMDisplayProfile display(display_index_);
  if (display.Reference() == nullptr) return false;
  const RenderingIntent intent = to_intent(GetSelectedRenderingIntent());
  if (!proof) {
    world_ = ColourTransform::CreateMatching(*source, *display.Reference(), intent);
    return HasWorld();
  }
  ICMProfile* proofing = new_cm_profile();
  if (proofing != nullptr && proofing->OpenFile(get_proofing_profile_name()))
    world_ = ColourTransform::CreateMatching(*source, *display.Reference(), intent,
                                             proofing->Reference(),
                                             to_intent(static_cast<uint8_t>(GetProofingIntent())));
  if (proofing != nullptr) proofing->Release();
  return HasWorld();
}

bool Mac_CMTransform::BuildForDisplay(const ICMProfile* source, int32_t display_index) {
  return BuildFromReferenceForDisplay(source != nullptr ? source->Reference() : nullptr,
                                      display_index, false);
}

bool Mac_CMTransform::BuildProofForDisplay(const ICMProfile* source, int32_t display_index) {
  return BuildFromReferenceForDisplay(source != nullptr ? source->Reference() : nullptr,
                                      display_index, true);
}

bool Mac_CMTransform::Build(const ICMProfile* source, const ICMProfile* destination,
                            uint32_t engine, uint8_t intent) {
  // There is one engine: whatever the signature, the same matching runs.
  engine_ = engine;
  if (source == nullptr || destination == nullptr || source->Reference() == nullptr ||
      destination->Reference() == nullptr)
    return false;
  world_ = ColourTransform::CreateMatching(*source->Reference(), *destination->Reference(),
                                           to_intent(intent));
  return HasWorld();
}

ICMTransform* new_cm_transform() {
  return new (std::nothrow) Mac_CMTransform();
}

bool apply_cm_transform_between(CMSManager* /*manager*/, const ICMTransform* transform,
                                void* source, bool source_is_cmyk, void* destination,
                                size_t row_bytes, size_t rows) {
  if (transform == nullptr || !transform->HasWorld() || source == nullptr || destination == nullptr)
    return false;
  const bw::platform::ColourTransform& world = *transform->World();
  if (world.ReadsCMYK() != source_is_cmyk) return false;
  const size_t count = (row_bytes / 4) * rows;
  reverse_words(source, count);
  world.Match(source, destination, count);
  reverse_words(destination, count);
  return true;
}

bool apply_cm_transform_to_pixels(CMSManager* manager, const ICMTransform* transform, void* pixels,
                                  size_t row_bytes, size_t rows) {
  return apply_cm_transform_between(manager, transform, pixels, false, pixels, row_bytes, rows);
}

std::wstring get_proofing_profile_name() {
  const CMSManager* manager = GetCMSManager();
  if (manager == nullptr) return {};
  return FindProfilePathByName(manager->GetOutputProfiles(),
                               read_cm_setting<std::wstring>("Dialog-CMProofing-Profiles-Selected",
                                                             manager->GetInitialCMYKProfileName()));
}

int8_t GetProofingIntent() {
  return static_cast<int8_t>(
      ToICCRenderingIntent(read_cm_setting<int16_t>("Dialog-CMProofing-RenderingIntent", 2)));
}
