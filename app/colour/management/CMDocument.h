// Each document's colour state: its profile, the world that shows it on a
// display and the flags that say whether it is matched, proofed, untagged
// (working in the default RGB profile) and whether saves embed its profile.
// ResolveProfile decides, when a file is opened or placed, which profile the
// document gets; CMYK images are matched into RGB while they are read.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/colour/management/CMProfiles.h"

class canvas;

// The answer of the profile questions and ResolveProfile's decision.
enum class ProfileChoice : int {
  kEmbedded = 0,  // the file's (or, placing, the image's) profile
  kDefaultRGB = 1,
  kNoProfile = 2,       // untagged: works in the default RGB profile
  kSelected = 3,        // the profile the user picked, by name
  kTargetDocument = 4,  // placing: the target document's profile
  kCancelled = 5,
};

// The questions ResolveProfile and PrepareCMYKImport ask, filled by the
// dialogs that ask them. A member left null is a question switched off: the
// settings' policy decides instead.
struct ProfileQuestions {
  ProfileChoice (*missing)(const std::wstring& document, std::wstring* selected) = nullptr;
  ProfileChoice (*mismatch)(const std::wstring& document, const std::wstring& embedded,
                            const std::wstring& default_rgb, std::wstring* selected) = nullptr;
  ProfileChoice (*place)(const std::wstring& embedded, const std::wstring& target) = nullptr;
  // True when confirmed; both profiles are reopened as chosen.
  bool (*convert_from_cmyk)(const std::wstring& document, bool has_embedded, ICMProfile* cmyk,
                            ICMProfile* rgb) = nullptr;
};
ProfileQuestions& profile_questions();

class ICMDocument {
 public:
  ICMDocument() = default;
  ICMDocument(const ICMDocument&) = delete;
  ICMDocument& operator=(const ICMDocument&) = delete;
  virtual ~ICMDocument() = default;

  virtual bool WasProfileChanged() const = 0;
  virtual bool IsColorManaged() const = 0;
  virtual void SetColorManaged(bool managed) = 0;
  virtual bool IsProofing() const = 0;
  virtual void SetProofing(bool proofing) = 0;
  virtual bool UsesDefaultProfile() const = 0;
  virtual void SetUsesDefaultProfile(bool uses) = 0;
  virtual bool GetEmbedProfile() const = 0;
  virtual void SetEmbedProfile(bool embed) = 0;
  virtual ICMProfile* GetProfile() const = 0;
  virtual ICMTransform* GetDisplayTransform(int32_t display_index) = 0;
  virtual int32_t GetDisplayIndex() const = 0;
  // False when the user cancelled a question; the caller abandons the open.
  // `target` is the document placed into (its canvas is converted when the
  // image's profile is chosen); null when opening.
  virtual bool ResolveProfile(ICMDocument* target, const void* bytes, size_t size,
                              const std::wstring& name, bool* convert_to_target, bool placing,
                              bool may_ask) = 0;
  virtual ICMProfile* AssignProfileFile(const std::wstring& path) = 0;
  virtual ICMProfile* AssignProfileData(const void* bytes, size_t size) = 0;
  virtual ICMProfile* AssignProfileFrom(const ICMProfile* other) = 0;
  // The effective profile's bytes (the default RGB one while untagged).
  virtual uint32_t CopyEffectiveProfileData(void* buffer, uint32_t size) const = 0;
  virtual void RebuildDisplayTransform(int32_t display_index) = 0;
  // Everything but proofing and the changed mark.
  void CopyColorState(const ICMDocument& other);
};

class CMDocument : public ICMDocument {
 public:
  // `document` is the canvas this state belongs to (may be null: the
  // clipboard's snapshot).
  explicit CMDocument(canvas* document);
  ~CMDocument() override;

  bool WasProfileChanged() const override { return profile_changed_; }
  bool IsColorManaged() const override { return color_managed_; }
  void SetColorManaged(bool managed) override;
  bool IsProofing() const override { return proofing_; }
  void SetProofing(bool proofing) override;
  bool UsesDefaultProfile() const override { return uses_default_profile_; }
  void SetUsesDefaultProfile(bool uses) override;
  bool GetEmbedProfile() const override { return embed_profile_; }
  void SetEmbedProfile(bool embed) override { embed_profile_ = embed; }
  ICMProfile* GetProfile() const override { return profile_; }
  ICMTransform* GetDisplayTransform(int32_t display_index) override;
  int32_t GetDisplayIndex() const override;
  bool ResolveProfile(ICMDocument* target, const void* bytes, size_t size, const std::wstring& name,
                      bool* convert_to_target, bool placing, bool may_ask) override;
  ICMProfile* AssignProfileFile(const std::wstring& path) override;
  ICMProfile* AssignProfileData(const void* bytes, size_t size) override;
  ICMProfile* AssignProfileFrom(const ICMProfile* other) override;
  uint32_t CopyEffectiveProfileData(void* buffer, uint32_t size) const override;
  void RebuildDisplayTransform(int32_t display_index) override;

  canvas* Document() const { return document_; }
  // The profile the display and saves use: the default RGB one while
  // untagged; null when closed.
  const bw::platform::ColourProfile* EffectiveReference() const;

 private:
  canvas* document_;
  bool profile_changed_ = false;
  bool color_managed_ = true;
  bool proofing_ = false;
  bool uses_default_profile_ = false;
  bool embed_profile_ = true;
  ICMProfile* profile_;
  ICMTransform* display_transform_;
};

ICMDocument* new_cm_document(canvas* document);

class CMYKImportConverter {
 public:
  explicit CMYKImportConverter(const std::wstring& document_name);
  ~CMYKImportConverter();
  CMYKImportConverter(const CMYKImportConverter&) = delete;
  CMYKImportConverter& operator=(const CMYKImportConverter&) = delete;

  ICMProfile* profile;
  ICMTransform* transform;
  std::wstring name;
};

// True when the converter's world was built and rows can be converted.
bool PrepareCMYKImport(CMYKImportConverter* converter, ICMDocument* document, const void* bytes,
                       size_t size, bool placing, bool may_ask);
void ConvertCMYKRow(CMYKImportConverter* converter, void* source, void* destination,
                    uint16_t width);

// What a reader's document goes through: ResolveProfile of the document's
// colour state (the target's when placing), then, when the answer is the
// target's profile, the document's pixels converted into it with the
// selected intent. False when the user cancelled; true without a colour
// state (nothing to decide).
bool resolve_read_document_profile(canvas* document, canvas* target, const void* bytes, size_t size,
                                   const std::wstring& name, bool placing, bool may_ask);
// A converter prepared for the document's CMYK rows; null (nothing left
// behind) when PrepareCMYKImport refused.
CMYKImportConverter* begin_read_cmyk_import(canvas* document, const void* bytes, size_t size,
                                            const std::wstring& name, bool placing, bool may_ask);
// In place: CMYK words in, RGB words (top byte 0) out.
void convert_read_cmyk_row(CMYKImportConverter* converter, uint32_t* row, int32_t width);

// What a canvas holds (its colour_management): its colour state.
struct ColourManagement final : CMDocument {
  using CMDocument::CMDocument;
};

// The canvas's colour state; null when it has none.
ICMDocument* get_cm_document(const canvas* picture);
