#include "app/document/model/DocumentColour.h"

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/LayerDrop.h"
#include "app/services/Status.h"
#include "rip/PicDB.h"

using bw::platform::ColourTransform;

bool convert_plane_colours(TilePicture* plane, const ColourTransform& t) {
  if (plane == nullptr || plane->valid == 0) return false;
  bool all = true;
  for (int16_t c = 0; c < plane->tiles_across; ++c)
    for (int16_t r = 0; r < plane->tiles_down; ++r) {
      TileSlot* slot = GetTileSlot(plane, int32_t(r) * plane->tiles_across + c);
      if (slot->tile.load() == nullptr && TileSlotHasFlags(slot, kSlotConstant)) {
        // A never-written tile is one value: convert that value. That is a
        // write, so the cell no longer shares its state with an undo copy.
        slot->value.store(t.ApplyToPixel(slot->value.load()));
        slot->flags.fetch_and(~kSlotPaired);
        continue;
      }
      Tile* tile = FetchTile(plane, c, r, true, false);
      if (tile == nullptr) {
        all = false;
        continue;
      }
      t.ApplyToPixels(GetTilePixels(tile), size_t(kTileByteRow), size_t(kTileSize));
      UnlockTile(tile);
    }
  return all;
}

void convert_floater_colours(cruiser* floater, const ColourTransform& t) {
  if (floater == nullptr) return;
  if (floater->kind == kFloaterShape) {
    auto* sh = dynamic_cast<shape*>(floater);
    if (sh == nullptr) return;
    uint32_t pair[2] = {sh->fill_colour, sh->stroke_colour};
    t.ApplyToPixels(pair, sizeof pair, 1);
    sh->fill_colour = pair[0];
    sh->stroke_colour = pair[1];
    return;
  }
  if (floater->kind == kFloaterText) {
    auto* text = dynamic_cast<text_cruiser*>(floater);
    if (text == nullptr) return;
    uint32_t pair[2] = {0, 0};
    text_kind().get_colours(text, pair);
    t.ApplyToPixels(pair, sizeof pair, 1);
    text_kind().set_colours(text, pair);
    return;
  }
  auto* p = dynamic_cast<picture*>(floater);
  if (p == nullptr) return;
  auto dry = document_wet_media_services().dry_wet_paint;
  if (p->is_document != 0 && p->wet_paint_state != nullptr && dry != nullptr) dry(p);
  if (p->colour_plane.IsValid()) convert_plane_colours(p->colour_plane.GetPicture(), t);
}

namespace {

void convert_children(cruiser* parent, const ColourTransform& t) {
  ListLinks* head = child_list(parent);
  if (head == nullptr) return;
  for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
    cruiser* f = floater_of(l);
    convert_floater_colours(f, t);
    convert_children(f, t);
  }
}

}  // namespace

bool convert_picture_colours(canvas* c, const bw::platform::ColourProfile& target,
                             bw::platform::RenderingIntent intent, bool drop_floaters) {
  if (c == nullptr) return false;
  const bw::platform::ColourProfile* source = document_source_profile(c);
  std::unique_ptr<ColourTransform> t =
      source != nullptr ? ColourTransform::Create(*source, target, intent) : nullptr;
  if (t == nullptr) return false;
  if (drop_floaters) report_failure(drop_all_layers(c, c->undo_disabled == 0));
  convert_children(c, *t);
  convert_floater_colours(c, *t);
  MarkDocumentChanged(c, true);
  return true;
}

std::u16string find_profile_key_by_name(const std::map<std::u16string, std::u16string>& profiles,
                                        const std::u16string& name) {
  for (const auto& [key, profile_name] : profiles)
    if (profile_name == name) return key;
  return {};
}

uint32_t paper_colour_for_display(const canvas*) {
  return current_paper_colour();
}

const bw::platform::ColourProfile* document_source_profile(canvas* c) {
  auto source = document_colour_management_services().source_profile;
  return source != nullptr ? source(c) : nullptr;
}
