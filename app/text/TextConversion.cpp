#include "app/text/TextConversion.h"

#include "app/document/layers/Flatten.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/services/Status.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerRendering.h"
#include "app/text/TextScriptRecords.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace text_conversion_detail {

constexpr uint32_t kNameLength = 31;

// The group holding f, searched from `group` down.
cruiser_group* parent_group(cruiser_group* group, const cruiser* f) {
  for (ListLinks* l = group->children.next; l != &group->children && l != nullptr; l = l->next) {
    cruiser* c = floater_of(l);
    if (c == f) return group;
    if (auto* g = dynamic_cast<cruiser_group*>(c); g != nullptr && is_container(c))
      if (cruiser_group* found = parent_group(g, f)) return found;
  }
  return nullptr;
}

// The text layer out of the list: through the entry when there is one (it
// then holds the list's reference), else released here.
void remove_text_layer(text_cruiser* layer) {
  new_undo_queue_record(layer, nullptr);
  if (layer->link.next != nullptr) {
    unlink_floater(layer);
    release_cruiser(layer);
  }
}

void make_current(canvas* document, cruiser* f) {
  document->current_floater = f;
  f->selected = 1;
}

// The group takes its children's bounds, its origin their top-left corner.
void fit_group(cruiser_group* group) {
  QDRect r;
  get_layer_bounds(group, &r);
}

bool blur_refuses_shapes(float blur, uint8_t directional) {
  return blur > 0.0f && directional != 2;
}

void after_layer_change() {
  rebuild_channel_list();
  update_layer_commands(true);
  Quarn::Brushwerk::Menus::update_menus();
}

}  // namespace text_conversion_detail

TVXStringUTF8 converted_text_name(const TextAttributes* attributes) {
  TVXStringUTF8 name;
  if (attributes == nullptr) return name;
  const TVXStringUTF8& text = attributes->laidOutText;
  for (uint32_t i = 0; i < text.Length() && i < text_conversion_detail::kNameLength; ++i) {
    const char16_t c = text.CharAt(i);
    name.AppendUniChar(c == u'\r' ? u' ' : c);
  }
  return name;
}

bool text_layer_shows_anything(const TextAttributes* a) {
  if (a == nullptr || text_layer_is_empty(a)) return false;
  return a->opacity != 0.0f || (a->shadowState != 0 && a->shadowOpacity != 0.0f);
}

bool convert_text_to_layers(text_cruiser* layer, bool own_undo) {
  using namespace text_conversion_detail;
  if (layer == nullptr || layer->text_attributes == nullptr) return false;
  TextAttributes* a = layer->text_attributes;
  if (!text_layer_shows_anything(a)) return false;
  canvas* document = a->picture != nullptr ? a->picture : get_current_picture();
  cruiser_group* parent = document != nullptr ? parent_group(document, layer) : nullptr;
  if (parent == nullptr) return false;

  const TVXStringUTF8 name = converted_text_name(a);
  invalidate_layer(document, layer);
  ::layer* text = nullptr;
  ::layer* shadow = nullptr;
  bool text_above = true;
  if (!RasterizeTextIntoLayers(a, &text, &shadow, &text_above, name)) {
    release_layer(text);
    release_layer(shadow);
    return false;
  }
  if (text == nullptr && shadow == nullptr) return false;
  cruiser_group* group = nullptr;
  if (text != nullptr && shadow != nullptr) {
    group = new_layer_group();
    if (group == nullptr) {
      // Nothing is recorded or changed yet.
      release_layer(text);
      release_layer(shadow);
      return false;
    }
    group->name = name;
  }

  LayerMask* held_mask = layer->mask_entry;
  layer->mask_entry = nullptr;
  release_layer_render_cache(layer);
  const bool selected = layer->selected != 0 || document->current_floater == layer;
  if (own_undo) prepare_undo(kConvertTextToLayersOperation, document);

  if (group != nullptr) {
    insert_child_after(parent, layer, group);
    new_undo_change_record(group, nullptr, document);
    append_child(group, text);
    if (text_above) {
      insert_child_after(group, nullptr, shadow);
    } else {
      insert_child_after(group, text, shadow);
    }
  } else {
    ::layer* only = text != nullptr ? text : shadow;
    insert_child_after(parent, layer, only);
    new_undo_change_record(only, nullptr, document);
  }
  for (::layer* p : {text, shadow}) {
    if (p == nullptr) continue;
    invalidate_layer(document, p);
    if (selected) make_current(document, p);
  }
  if (document->current_floater == layer) document->current_floater = nullptr;
  layer->selected = 0;
  remove_text_layer(layer);

  if (group != nullptr) {
    fit_group(group);
    if (selected) {
      text->selected = 0;
      shadow->selected = 0;
      group->selected = 1;
      SetCurrentFloater(document, group);
    }
    if (!own_undo) {
      const Result<::layer*> one = collapse_group_to_layer(group, 0, 0, true, 0xFFFF, true);
      report_unless_cancelled(one.status());
      if (one.ok() && document->current_floater == one.value()) one.value()->name = name;
    }
  }
  if (own_undo) finish_undo_entry();
  MarkDocumentChanged(document, true);
  if (cruiser* current = document->current_floater) {
    if (held_mask != nullptr && current->mask_entry == nullptr) {
      current->mask_entry = held_mask;
      held_mask = nullptr;
    }
    set_layer_needs_render(current, true);
  }
  if (held_mask != nullptr) delete_layer_mask_object(held_mask);
  // Recorded once done, so that a session holds no conversion that failed.
  record_text_to_layers();
  after_layer_change();
  return true;
}

bool convert_text_layer_to_shapes(canvas* document, text_cruiser* layer) {
  using namespace text_conversion_detail;
  if (document == nullptr || layer == nullptr || layer->text_attributes == nullptr) return false;
  TextAttributes* a = layer->text_attributes;
  if (blur_refuses_shapes(a->blur, a->directionalBlur)) return false;
  if (a->shadowState != 0 && blur_refuses_shapes(a->shadowBlur, a->shadowDirectionalBlur))
    return false;
  cruiser_group* parent = parent_group(document, layer);
  if (parent == nullptr) return false;
  cruiser_group* group = new_layer_group();
  if (group == nullptr) return false;  // nothing changed yet
  const TVXStringUTF8 name = converted_text_name(a);
  group->name = name;
  invalidate_layer(document, layer);
  if (prepare_undo(kConvertTextToShapesOperation, document) == nullptr) {
    release_cruiser(group);
    return false;
  }
  const bool selected = layer->selected != 0 || document->current_floater == layer;
  insert_child_after(parent, layer, group);
  new_undo_change_record(group, nullptr, document);
  a->ConvertToShapes(document, group);
  if (document->current_floater == layer) document->current_floater = nullptr;
  layer->selected = 0;
  remove_text_layer(layer);
  finish_undo_entry();
  MarkDocumentChanged(document, true);
  fit_group(group);
  if (selected) {
    group->selected = 1;
    SetCurrentFloater(document, group);
  }
  record_text_to_shapes();
  after_layer_change();
  return true;
}

bool convert_text_to_shapes() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  auto* text = dynamic_cast<text_cruiser*>(document->current_floater);
  return convert_text_layer_to_shapes(document, text);
}

bool play_text_conversion(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < 2) return false;
  canvas* document = get_current_picture();
  auto* text =
      document != nullptr ? dynamic_cast<text_cruiser*>(document->current_floater) : nullptr;
  if (text == nullptr) return true;
  if (int16_t(bw::platform::LoadBE16(bytes)) == kRecordTextToShapes) {
    convert_text_layer_to_shapes(document, text);
  } else {
    convert_text_to_layers(text, true);
  }
  return true;
}
