// Colour profiles and the transforms between them, for converting stored
// pixels from one colour space to another.
//
// Pixels are the application's 32-bit words (blue in bits 0-7, green 8-15,
// red 16-23); the top byte (transparency or selection mask) is carried
// through unchanged. Transforms keep no state between calls and may convert
// several rows at once.
//
// Between two matrix-shaper RGB profiles (three tone curves and a colorant
// matrix each, no lookup tables) in any intent but absolute colorimetric,
// a transform matches through its own tables instead of the colour engine:
// each input curve sampled at the 256 codes in 1.14 fixed point, the two
// matrices joined into one, and the inverse of each output curve sampled at
// the 16,385 steps of 1.14 to 8-bit codes. Display rows are matched at
// several times the engine's pace that way; the words are those the engine
// gives but for a rare code one apart where the two round a value on either
// side of a half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bw::platform {

// Whether transforms made from now on may match through their own
// matrix-shaper tables (on by default); tests turn it off to compare with
// the colour engine, and the reset turns it back on.
void set_colour_tables_enabled(bool on);
void reset_colour_profiles_for_tests();

enum class RenderingIntent : int {
  kPerceptual = 0,
  kRelativeColorimetric = 1,
  kSaturation = 2,
  kAbsoluteColorimetric = 3,
};

class ColourProfile {
 public:
  ~ColourProfile();
  ColourProfile(const ColourProfile&) = delete;
  ColourProfile& operator=(const ColourProfile&) = delete;

  // Null when the data or file is not a usable profile.
  static std::unique_ptr<ColourProfile> FromMemory(const void* data, size_t size);
  static std::unique_ptr<ColourProfile> FromFile(const std::string& path);
  // The standard RGB space, built in.
  static std::unique_ptr<ColourProfile> StandardRGB();
  // An RGB space of the given gamma with sRGB primaries and white (tests
  // and simple documents).
  static std::unique_ptr<ColourProfile> GammaRGB(double gamma);

  // The profile's description text (ASCII); empty when it has none.
  std::string Description() const;
  // The description in full (wide characters); empty when it has none.
  std::wstring WideDescription() const;
  // The header's data colour space and device class as four-character
  // signatures ('RGB ', 'CMYK', 'mntr' ...).
  uint32_t ColourSpace() const;
  uint32_t DeviceClass() const;
  // The header's creation date: year, month, day, hour, minute, second;
  // false (all zero) when it has none.
  bool CreationDate(int fields[6]) const;
  // The profile as bytes, for embedding in a file.
  bool Save(std::string* out) const;
  void* handle() const { return handle_; }

 private:
  explicit ColourProfile(void* handle) : handle_(handle) {}
  void* handle_;
};

class ColourTransform {
 public:
  ~ColourTransform();
  ColourTransform(const ColourTransform&) = delete;
  ColourTransform& operator=(const ColourTransform&) = delete;

  // Null when the two profiles cannot be joined (not RGB, unsupported).
  static std::unique_ptr<ColourTransform> Create(const ColourProfile& source,
                                                 const ColourProfile& target,
                                                 RenderingIntent intent);
  // A transform over words laid out in memory as A, R, G, B (or C, M, Y, K
  // when the source profile is CMYK) into A, R, G, B words, the top byte
  // carried from an RGB source. With `proof`, colours pass through it
  // (entered with `proof_intent`) on the way, as a soft proof shows them.
  static std::unique_ptr<ColourTransform> CreateMatching(
      const ColourProfile& source, const ColourProfile& target, RenderingIntent intent,
      const ColourProfile* proof = nullptr,
      RenderingIntent proof_intent = RenderingIntent::kPerceptual);
  // Whether a CreateMatching transform reads CMYK words.
  bool ReadsCMYK() const { return reads_cmyk_; }
  // Whether it matches through its own matrix-shaper tables (above).
  bool MatchesThroughTables() const { return shaper_ != nullptr; }
  // Matches `count` words of a CreateMatching transform from `source` into
  // `target` (which may be the same buffer).
  void Match(const void* source, void* target, size_t count) const;
  // Converts `rows` rows of `row_bytes` bytes (a multiple of 4) in place.
  void ApplyToPixels(void* pixels, size_t row_bytes, size_t rows) const;
  uint32_t ApplyToPixel(uint32_t pixel) const;

 private:
  struct Shaper;
  explicit ColourTransform(void* handle, bool reads_cmyk = false);
  // The tables for words with red, green, blue and the carried byte at
  // these shifts; null where the engine must match.
  static std::unique_ptr<Shaper> TablesFor(void* source, void* target, RenderingIntent intent,
                                           int red_shift, int green_shift, int blue_shift,
                                           int carried_shift);
  void* handle_;
  bool reads_cmyk_;
  std::unique_ptr<Shaper> shaper_;
};

}  // namespace bw::platform
