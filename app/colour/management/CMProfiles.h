// Profiles and colour worlds as the rest of the application holds them:
// heap objects made closed by new_cm_profile / new_cm_transform, reopened
// any number of times and given back with Release, never a plain delete.
//
// Pixels are the application's 32-bit words (blue in bits 0-7, green 8-15,
// red 16-23, the transparency or mask byte on top); a CMYK source holds
// cyan in bits 24-31, magenta 16-23, yellow 8-15 and black 0-7.
//
// A transform is built on the main thread; matching through a built one may
// run on several threads at once (display tiles).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/colour_profiles.h"

class CMSManager;

// The header's creation date as year * 65536 + month, day * 65536 + hour,
// minute * 65536 + second.
using CMProfileDate = std::array<uint32_t, 3>;

class ICMProfile {
 public:
  ICMProfile() = default;
  ICMProfile(const ICMProfile&) = delete;
  ICMProfile& operator=(const ICMProfile&) = delete;
  virtual ~ICMProfile() = default;

  virtual bool OpenFile(const std::wstring& path) = 0;
  virtual bool OpenData(const void* bytes, size_t size) = 0;
  // The profile's size; its bytes copied only when `buffer` holds them all.
  virtual uint32_t CopyData(void* buffer, uint32_t size) = 0;
  virtual bool IsRGB() const = 0;
  virtual bool IsOutputDevice() const = 0;
  virtual bool IsCMYK() const = 0;
  virtual CMProfileDate GetDate() const = 0;
  virtual void Release();

  const std::wstring& GetPath() const { return path_; }
  const std::wstring& GetDescription() const { return name_; }
  bool IsOpen() const { return reference_ != nullptr; }
  void Close();
  // The open profile, null while closed (not owned by the caller).
  const bw::platform::ColourProfile* Reference() const { return reference_.get(); }

 protected:
  std::wstring path_;
  std::wstring name_;
  std::unique_ptr<bw::platform::ColourProfile> reference_;
};

class Mac_CMProfile : public ICMProfile {
 public:
  bool OpenFile(const std::wstring& path) override;
  bool OpenData(const void* bytes, size_t size) override;
  uint32_t CopyData(void* buffer, uint32_t size) override;
  bool IsRGB() const override;
  bool IsOutputDevice() const override;
  bool IsCMYK() const override;
  CMProfileDate GetDate() const override;

 private:
  // Takes an opened profile: keeps it when it has a name, else closes.
  bool Adopt(std::unique_ptr<bw::platform::ColourProfile> profile);
};

// The profile of a display: every display of the one virtual desktop shows
// standard RGB. Short-lived, destroyed directly; Release does nothing.
class Mac_CMDisplayProfile : public ICMProfile {
 public:
  explicit Mac_CMDisplayProfile(int32_t display_index);
  bool OpenFile(const std::wstring&) override { return false; }
  bool OpenData(const void*, size_t) override { return false; }
  uint32_t CopyData(void*, uint32_t) override { return 0; }
  bool IsRGB() const override { return true; }
  bool IsOutputDevice() const override { return false; }
  bool IsCMYK() const override { return false; }
  CMProfileDate GetDate() const override { return {}; }
  void Release() override {}
};

// Null only when memory runs out.
ICMProfile* new_cm_profile();

class ICMTransform {
 public:
  // The engine is the selected one, the display the main one.
  ICMTransform();
  ICMTransform(const ICMTransform&) = delete;
  ICMTransform& operator=(const ICMTransform&) = delete;
  virtual ~ICMTransform() = default;

  virtual bool BuildForDisplay(const ICMProfile* source, int32_t display_index) = 0;
  virtual bool BuildProofForDisplay(const ICMProfile* source, int32_t display_index) = 0;
  // Does not dispose an earlier world: call it on a fresh transform or
  // after DisposeWorld.
  virtual bool Build(const ICMProfile* source, const ICMProfile* destination, uint32_t engine,
                     uint8_t intent) = 0;
  virtual void Release();
  // BuildForDisplay or BuildProofForDisplay from an open profile held
  // elsewhere (the shared default RGB profile); false when it is null.
  bool BuildFromReferenceForDisplay(const bw::platform::ColourProfile* source,
                                    int32_t display_index, bool proof);
  uint32_t GetEngine() const { return engine_; }
  int32_t GetDisplayIndex() const { return display_index_; }
  void DisposeWorld() { world_.reset(); }
  bool HasWorld() const { return world_ != nullptr; }
  const bw::platform::ColourTransform* World() const { return world_.get(); }

 protected:
  uint32_t engine_ = 0;
  int32_t display_index_ = 0;
  std::unique_ptr<bw::platform::ColourTransform> world_;
};

class Mac_CMTransform : public ICMTransform {
 public:
  bool BuildForDisplay(const ICMProfile* source, int32_t display_index) override;
  bool BuildProofForDisplay(const ICMProfile* source, int32_t display_index) override;
  bool Build(const ICMProfile* source, const ICMProfile* destination, uint32_t engine,
             uint8_t intent) override;
};

ICMTransform* new_cm_transform();

// Matches `rows` rows of `row_bytes` bytes (width = row_bytes / 4) of RGB
// words in place. False, and the pixels untouched, without a world. The
// manager is not used.
bool apply_cm_transform_to_pixels(CMSManager* manager, const ICMTransform* transform, void* pixels,
                                  size_t row_bytes, size_t rows);
// The same from `source` into `destination` of equal geometry. The source is
// left byte-reversed (A, R, G, B in memory), as callers of this form have
// always found it. A CMYK source matched through an RGB world, or the
// reverse, is refused (false, nothing touched).
bool apply_cm_transform_between(CMSManager* manager, const ICMTransform* transform, void* source,
                                bool source_is_cmyk, void* destination, size_t row_bytes,
                                size_t rows);

// The proofing settings the proofed display world reads: the path of the
// proofing profile among the output profiles (empty when not installed)
// and its ICC intent.
std::wstring get_proofing_profile_name();
int8_t GetProofingIntent();
