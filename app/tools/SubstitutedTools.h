// Where the substituted brush tools keep their variants: the burn, dodge
// and rubber-stamp tools in 'SBBC' resources of the user's primary
// resource file (the shipped 'SBBD' of the same id is the factory form),
// the eraser in variant files under the brushes folders (the workspace's
// first, the application's as the factory form). Each is variant XML. A
// missing or unreadable variant gives the tool's built-in one.
//
// Loading a tool's variant makes it the swap's substitute; releasing it
// stores it and clears the substitute. Main thread only.
#pragma once

#include <cstdint>
#include <string>

class CSubstitutedBrushTool;

// The reference number of the contents manager's primary resource file,
// which the shell sets whenever it sets its items up or lets them go; 0 or
// less while there is none (then nothing is read or stored there).
int16_t substituted_variant_file();
void set_substituted_variant_file(int16_t ref_num);

namespace Quarn::Brushwerk::Tools {

inline constexpr uint32_t kStoredSubstituteType = 0x53424243;   // 'SBBC'
inline constexpr uint32_t kFactorySubstituteType = 0x53424244;  // 'SBBD'

// Reads 'SBBC' `id` (else 'SBBD' `id`) into the tool's variant, or its
// built-in one, and makes it the substitute.
void load_substituted_variant(CSubstitutedBrushTool& tool, int16_t id);
// Reads the variant file `relative` of the workspace's brushes folder (else
// the application's) into the tool's variant, or its built-in one, and
// makes it the substitute.
void load_substituted_variant_from_file(CSubstitutedBrushTool& tool, const std::string& relative);
// The brushes folder of `location` followed by `relative`; empty when no
// file is there.
std::string resolve_brush_file(const std::string& relative, uint8_t location);
// Stores the tool's variant as 'SBBC' `id`, the old resource replaced only
// once the new one is made. False when nothing could be stored (the old
// resource is kept then).
bool store_substituted_variant(CSubstitutedBrushTool& tool, int16_t id);
// Writes the tool's variant to `relative` under the workspace's brushes
// folder.
bool write_substituted_variant_file(CSubstitutedBrushTool& tool, const std::string& relative);
// The factory variant ('SBBD' `id`, or the built-in one) becomes the
// stored one.
void reset_substituted_variant(CSubstitutedBrushTool& tool, int16_t id);
// The application's variant file `relative` (or the built-in variant)
// becomes the workspace's.
void reset_substituted_variant_file(CSubstitutedBrushTool& tool, const std::string& relative);
// Stores the tool's variant where it came from and clears the substitute.
void save_and_release_substituted_variant(CSubstitutedBrushTool& tool);

// The cloner tool's category: made current by the cloner (the category
// that was current remembered), nothing when it already made it current.
void select_cloner_category();
// When the cloner made its category current and it still is, the
// remembered category becomes current again. The brush tool's activation
// and the quit (before the brush state is saved) call it.
void restore_brush_category();
// The cloner category's name (numbered string 1004/3); empty without one.
std::string cloner_category_name();

void reset_substituted_tools_for_tests();

}  // namespace Quarn::Brushwerk::Tools
