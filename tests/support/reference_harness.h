// Reference painting through the real stack: a process wired by the start-up
// root, a canvas with layers made by the document code, a short scripted
// stroke per dab-method family painted by the engine into the document's tile
// store with the document's own undo, composited in every layer mode, undone
// and redone. The outcome is a compact dump (a CRC per tile of every plane
// and of every composite) compared with the files under
// tests/fixtures/reference/.
//
// Regenerating the references: run the reference test program with
// BW_UPDATE_REFERENCES=1 (README, "Reference pictures"); each case then
// writes <case>.txt, <case>.png (the normal composite) and <case>.layer.png
// (the painted layer alone) beside it, to be
// looked at before they are committed. A case that differs from its
// reference writes <case>.actual.png and <case>.diff.png into
// reference-diffs/ next to the test program.
//
// Only test programs that link the shell (every area) may use it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bwtest::reference {

// How a family's stroke reaches the picture.
enum class StrokeDriver : uint8_t {
  kClassicDabs,  // the dab method table and the per-dab plotting entry
  kLiquidInk,    // liquid-ink dabs into a liquid-ink layer
  kBristles,     // bristle hairlines painted by the bristle renderer's teams
};

struct ReferenceCase {
  const char* name;  // file stem under tests/fixtures/reference/
  StrokeDriver driver;
  int32_t pen_type;  // the variant's "pen-type" of the classic dabs
  int32_t dab_type;  // the variant's "dab-type"
  // The variant's "z-drawing-type" (0 none): the stroke also raises the
  // depth plane the painted layer is then given.
  int16_t z_drawing_type;
  // The stroke changes the picture today. False names a family whose last
  // piece is not built yet; the dump then pins that nothing changes, and the
  // case's reference is regenerated when the piece lands.
  bool paints;
  const char* why_not;  // what is missing, for a case that does not paint
};

// The outcome of one case.
struct ReferenceRun {
  std::string dump;                 // the whole text compared with the reference
  std::string before;               // the picture's planes and composites before the stroke
  std::string after;                // ... right after it
  std::string after_undo;           // ... after Undo
  std::string after_redo;           // ... after Redo
  std::vector<uint32_t> composite;  // the normal composite after the stroke
  int32_t width = 0, height = 0;
  // The painted layer's paint after the stroke, as a picture: its colour
  // over white, darkened by its depth where it has a depth plane, or for a
  // liquid-ink layer its ink (the amount as darkness, tinted by the ink
  // colour); the canvas's size.
  std::vector<uint32_t> layer_picture;
  std::string failure;  // set when the scene could not be built
};

// Runs one case in a fresh scene with `threads` OpenMP threads. The caller
// owns the process state: each test resets the areas after it.
ReferenceRun RunReferenceCase(const ReferenceCase& c, int threads);

// A shipped variant's case: the built program, started headless with a
// fresh home, plays a script that makes a new document on a paper colour,
// chooses the variant from the shipped library and paints one stroke of
// dense points with pressure and tilt ramps, as a tablet gives them, then
// saves the picture as PNG. The run's dump is a CRC per tile of that
// picture; `composite` holds it and `after == before` tells a stroke that
// left the paper as it was.
struct ShippedVariant {
  std::string category, variant;
  std::string stem;  // the reference's file stem: "variant.<category>.<variant>"
};
// How a test names its case when it fails.
inline void PrintTo(const ShippedVariant& v, std::ostream* out) {
  *out << v.category << "/" << v.variant;
}
// Every variant file of the shipped library, in name order.
std::vector<ShippedVariant> ShippedVariants();
// A shipped variant of the classic dabs (dab-type 4 or less) painted in the
// scene of RunReferenceCase instead, where a clone source and a paper are
// at hand: its own record from its file, with the scene's colours.
ReferenceRun RunShippedVariantCase(const ShippedVariant& v, int threads);
// What the played script paints besides the case's one stroke in the
// current colour of a fresh start.
struct VariantPlay {
  int passes = 1;                  // strokes over the same path
  std::optional<uint32_t> colour;  // 0xRRGGBB chosen before the strokes
  int water_steps = 0;             // watercolour time steps after the strokes
};
// Plays the case in `folder` (made by the caller, its working folder and
// home), with `threads` painting threads.
ReferenceRun PlayVariantStroke(const ShippedVariant& v, int threads,
                               const std::filesystem::path& folder, const VariantPlay& play = {});

// Compares a run with its reference (or writes the reference when
// BW_UPDATE_REFERENCES is set); an empty string when they match, else what
// differs, with the pictures of the difference written.
std::string CheckAgainstReference(const ReferenceCase& c, const ReferenceRun& run);
// The same for any stem (the layer's picture is written only when the run
// has one).
std::string CheckAgainstReference(const std::string& stem, const ReferenceRun& run);

// The lines of two dumps that differ (at most `most` of them), one a line:
// "line N: reference '...', now '...'".
std::string FirstDifferences(const std::string& reference, const std::string& now, int most);

// Writes `pixels` (B bits 0-7, G 8-15, R 16-23) as an opaque RGB PNG.
bool WritePng(const std::filesystem::path& path, int32_t width, int32_t height,
              const std::vector<uint32_t>& pixels);
// Reads an RGB PNG as WritePng writes it; false when it cannot.
bool ReadPng(const std::filesystem::path& path, int32_t* width, int32_t* height,
             std::vector<uint32_t>* pixels);

}  // namespace bwtest::reference
