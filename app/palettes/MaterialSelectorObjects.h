// The art-material selectors on the older palettes. A drawn rectangle whose
// draw and click names are "Current Paper", "Current Pattern", "Current
// Nozzle", "Current Grad" or "Current Weave" shows that kind's selector
// closed (the current item's picture beside the menu button; as a framed
// swatch on the toolbox, palette 1); a press drags the current item out to
// a custom palette or opens the drop-down list, in which choosing an item
// makes it current exactly as the library's own selector does.
//
// The items belong to the art materials' main selectors
// (app/materials/LibrarySelectors.h, PatternSelectors.h): each view here
// copies their names, labels and pictures when it is drawn closed or
// pressed, so that it always shows the library as it is now, and hands a
// choice back to the main selector by the item's place there (two items
// of one name, one from each pattern library, stay apart). The views keep
// their own 'DDSS' state under the main selector's settings id.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/menus/PaletteProcedures.h"
#include "app/palettes/DropDownList.h"

namespace palettes {

enum class MaterialKind : uint8_t { kPaper, kPattern, kNozzle, kGradient, kWeave };

class CMaterialSelectorView : public CDropDownListControl {
 public:
  explicit CMaterialSelectorView(MaterialKind kind);

  // The main selector's items and selection, copied.
  void LoadItems() override;
  // Chooses the item in the main selector.
  void OnItemChosen() override;
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> MakeItemCommand(int32_t n) override;
  const std::string& GetContentKind() const override;
  MaterialKind kind() const { return kind_; }

 private:
  MaterialKind kind_;
};

// The view of a kind, made on first use.
CMaterialSelectorView& material_selector_view(MaterialKind kind);
void dispose_material_selector_views();

// The palette objects' procedures. Drawing reports true when the object
// is on a palette with a window; a click is always taken there.
void draw_pattern_selector_object(palette_obj* object, const QDRect& area, int16_t mode,
                                  bool* drawn);
bool click_pattern_selector_object(palette_obj* object, const bw::platform::EventRecord& event);
void draw_nozzle_selector_object(palette_obj* object, const QDRect& area, int16_t mode,
                                 bool* drawn);
bool click_nozzle_selector_object(palette_obj* object, const bw::platform::EventRecord& event);

// Binds the five names' draw and click procedures and the Fill Selector's
// (palettes' install), and registers the gradient and the weave as what
// shows in the Fill Selector while the fill uses them: their selector's
// swatch, which a press opens as the selector's list.
void register_material_selector_objects();

}  // namespace palettes
