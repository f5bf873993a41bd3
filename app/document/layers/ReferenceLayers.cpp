#include "app/document/layers/ReferenceLayers.h"

#include <algorithm>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ImageEffectSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "app/services/StringTables.h"
#include "foundation/VXToolbox.h"
#include "rip/FixedMath.h"
#include "rip/SubpixelSampling.h"

using namespace bw::scriptcore;

namespace {

int32_t g_outline_counter = 0;

void set_busy_cursor() {
  set_document_cursor(kBusyCursor);
}

void refresh_after_change() {
  rebuild_channel_list();
  update_layer_commands(true);
  command_states_changed();
}

// The parent group holding f in the document (the canvas at top level).
cruiser_group* parent_of(cruiser_group* group, const cruiser* f) {
  for (ListLinks* l = group->children.next; l != &group->children && l != nullptr; l = l->next) {
    cruiser* c = floater_of(l);
    if (c == f) return group;
    if (auto* g = dynamic_cast<cruiser_group*>(c); g != nullptr && is_container(c))
      if (cruiser_group* found = parent_of(g, f)) return found;
  }
  return nullptr;
}

// Gives back what a layer refers to and makes it an ordinary layer.
void drop_reference(layer* l) {
  if (l->reference_kind == 1 && l->reference_picture != nullptr)
    release_picture(l->reference_picture);
  if (l->reference_kind == 2 && l->pyramid != nullptr) release_image_pyramid(l->pyramid);
  l->reference_picture = nullptr;
  l->pyramid = nullptr;
  l->reference_kind = 0;
  l->reference = 0;
}

bool is_layer_kind_transformable(const cruiser* f) {
  return f->kind != kFloaterGroup && f->kind != kFloaterShape && f->kind != kFloaterText;
}

}  // namespace

picture* reference_source(const layer* l) {
  if (l == nullptr) return nullptr;
  if (l->reference_kind == 1) return l->reference_picture;
  if (l->reference_kind == 2 && l->pyramid != nullptr) return l->pyramid->levels[0];
  return nullptr;
}

QDRect reference_source_rect(const layer* l) {
  if (l == nullptr) return QDRect{0, 0, 0, 0};
  if (l->reference_kind == 2 && l->pyramid != nullptr && l->reference_picture == nullptr)
    return QDRect{0, 0, l->pyramid->level_info[0].height, l->pyramid->level_info[0].width};
  if (picture* p = reference_source(l)) return p->bounds;
  return QDRect{0, 0, 0, 0};
}

int choose_pyramid_level(const ImagePyramid* pyramid, layer_transform* t) {
  if (pyramid == nullptr) return 0;
  int32_t* w = t->words;
  int64_t sx = int_distance(w[kForwardsXX], w[kForwardsYX]);
  int64_t sy = int_distance(w[kForwardsXY], w[kForwardsYY]);
  int level = 0;
  while (sx <= 0xFFFF && sy <= 0xFFFF && level < pyramid->level_count - 1) {
    ++level;
    sx *= 2;
    sy *= 2;
  }
  // The last advance went one level too small: the level before it is the
  // smallest the transform does not enlarge.
  if (level > 0) --level;
  for (int i = 0; i < level; ++i) {
    for (int k = kBackwardsXX; k <= kBackwardsYY; ++k) w[k] >>= 1;
    for (int k = kForwardsXX; k <= kForwardsYY; ++k)
      w[k] = static_cast<int32_t>(static_cast<uint32_t>(w[k]) << 1);
  }
  return level;
}

bool render_reference_layer(layer* l) {
  if (l == nullptr || l->reference_kind == 0) return false;
  set_busy_cursor();
  layer_transform t = l->transform;
  picture* src = nullptr;
  int level = 0;
  if (l->reference_kind == 1) {
    src = l->reference_picture;
  } else {
    ImagePyramid* pyr = l->pyramid;
    if (pyr == nullptr) return false;
    level = choose_pyramid_level(pyr, &t);
    if (pyr->levels[level] == nullptr && pyr->levels_dropped != 0) build_pyramid_level(pyr, level);
    src = pyr->levels[level];
  }
  if (src == nullptr || !src->colour_plane.IsValid() || !l->colour_plane.IsValid()) return false;
  const int32_t width = l->bounds.right - l->bounds.left;
  if (width <= 0) return true;
  std::vector<uint32_t> row;
  try {
    row.resize(static_cast<size_t>(width));
  } catch (...) {
    return false;
  }

  // The source point of the first pixel, in the source's plane pixels at
  // the chosen level (level 0's origin, then scaled down to the level).
  picture* level0 = reference_source(l);
  LongPoint start{int32_t(l->bounds.left) * 65536, int32_t(l->bounds.top) * 65536};
  untransform_point(l->transform, &start);
  int64_t x0 =
      static_cast<int64_t>(start.x) - int64_t(level0 != nullptr ? level0->origin_h : 0) * 65536;
  int64_t y0 =
      static_cast<int64_t>(start.y) - int64_t(level0 != nullptr ? level0->origin_v : 0) * 65536;
  x0 >>= level;
  y0 >>= level;
  const bool bilinear = l->interpolation != 0;
  if (bilinear) {
    x0 += 0x8000;
    y0 += 0x8000;
  }
  const int64_t col_dx = t.words[kBackwardsXX], col_dy = t.words[kBackwardsYX];
  const int64_t row_dx = t.words[kBackwardsXY], row_dy = t.words[kBackwardsYY];

  SampleLayer sample;
  sample.width = src->width;
  sample.height = src->height;
  sample.colour = src->colour_plane.GetPicture();
  sample.depth = src->depth_plane.IsValid() ? src->depth_plane.GetPicture() : nullptr;
  sample.is_layer = 1;
  const int64_t limit_x = int64_t(src->width) * 65536, limit_y = int64_t(src->height) * 65536;

  struct Plane {
    TilePicture* from;
    TilePicture* to;
  };
  std::vector<Plane> planes{{sample.colour, l->colour_plane.GetPicture()}};
  if (l->depth_plane.IsValid() && sample.depth != nullptr)
    planes.push_back({sample.depth, l->depth_plane.GetPicture()});
  for (size_t pi = 0; pi < planes.size(); ++pi) {
    const Plane& plane = planes[pi];
    const uint32_t fill = GetPictureFillValue(plane.from);
    const bool depth = pi == 1;
    for (int32_t y = l->bounds.top; y < l->bounds.bottom; ++y) {
      const int64_t r = y - l->bounds.top;
      int64_t sx = x0 + r * row_dx, sy = y0 + r * row_dy;
      for (int32_t c = 0; c < width; ++c, sx += col_dx, sy += col_dy) {
        uint32_t v = fill;
        if (sx >= 0 && sx < limit_x && sy >= 0 && sy < limit_y) {
          if (bilinear) {
            if (!depth) {
              v = sample_tile_store(&sample, int32_t(sx), int32_t(sy));
            } else {
              // Depth words interpolate through the 2x2 neighbourhood.
              uint32_t top[2], bottom[2];
              uint16_t fx, fy;
              v = fetch_plane_2x2(&sample, kPlaneDepth, int32_t(sx), int32_t(sy), nullptr, nullptr,
                                  top, bottom, &fx, &fy)
                      ? bilinear_2x2(top, bottom, fx, fy)
                      : fill;
            }
          } else {
            const int64_t px = std::min<int64_t>((sx + 0x8000) >> 16, src->width - 1);
            const int64_t py = std::min<int64_t>((sy + 0x8000) >> 16, src->height - 1);
            v = GetPicturePixel(plane.from, int16_t(py), int16_t(px));
          }
        }
        row[static_cast<size_t>(c)] = v;
      }
      if (!WritePictureRow(plane.to, y - l->origin_v, l->bounds.left - l->origin_h, width,
                           row.data()))
        return false;
    }
  }
  return true;
}

layer* build_reference_layer(layer* source, ImagePyramid* pyramid, const layer_transform& t,
                             bool retain_mask, bool make_pyramid) {
  if (source == nullptr && (pyramid == nullptr || pyramid->levels[0] == nullptr)) return nullptr;
  if (make_pyramid && source == nullptr) return nullptr;
  const QDRect src_rect =
      source != nullptr ? source->bounds
                        : QDRect{0, 0, pyramid->level_info[0].height, pyramid->level_info[0].width};
  const QDRect r = transformed_pixel_rect(src_rect, t);
  layer* l = new_layer_for_rect(get_current_picture(), r, kTransparentFill);
  if (l == nullptr) return nullptr;
  // The source's layer mask is copied, never shared: each layer owns its own.
  if (source != nullptr && source->mask_entry != nullptr) copy_layer_mask_to(source, l, r);
  l->origin_h = static_cast<int16_t>(r.left - l->content_h);
  l->origin_v = static_cast<int16_t>(r.top - l->content_v);
  l->bounds = r;
  l->transform = t;
  if (make_pyramid) {
    ImagePyramid* built = build_image_pyramid(source);
    if (built == nullptr) {
      release_layer(l);
      return nullptr;
    }
    // The pyramid holds the source (its level 0) for as long as it lives.
    l->reference_kind = 2;
    l->pyramid = built;
    l->reference_picture = nullptr;
  } else if (pyramid != nullptr) {
    retain_image_pyramid(pyramid);
    l->reference_kind = 2;
    l->pyramid = pyramid;
    l->reference_picture = nullptr;
  } else {
    l->reference_kind = 1;
    l->pyramid = nullptr;
    l->reference_picture = source;
    retain_picture(source);
    auto ensure = document_wet_media_services().ensure_depth_plane;
    if (source->depth_plane.IsValid() && ensure != nullptr) ensure(l);
  }
  l->reference = 1;
  l->retain_mask = retain_mask ? 1 : 0;
  l->reference_built = 1;
  l->interpolation = 0;
  l->masking_options[1] = 1;
  render_reference_layer(l);
  return l;
}

void retransform_layer(layer* l) {
  if (l == nullptr || reference_source(l) == nullptr) return;
  const QDRect r = transformed_pixel_rect(reference_source_rect(l), l->transform);
  layer* tmp = new_layer_for_rect(get_current_picture(), r, kTransparentFill);
  if (tmp == nullptr) {
    Beep(1);
    return;
  }
  l->height = tmp->height;
  l->width = tmp->width;
  l->content_h = tmp->content_h;
  l->content_v = tmp->content_v;
  if (l->depth_plane.IsValid()) {
    auto ensure = document_wet_media_services().ensure_depth_plane;
    if (ensure != nullptr) ensure(tmp);
  }
  // The planes change owners by swapping handles.
  TilePictureRef colour = l->colour_plane;
  l->colour_plane = tmp->colour_plane;
  tmp->colour_plane = colour;
  if (tmp->depth_plane.IsValid()) {
    TilePictureRef depth = l->depth_plane;
    l->depth_plane = tmp->depth_plane;
    tmp->depth_plane = depth;
  }
  release_picture(tmp);
  l->origin_h = static_cast<int16_t>(r.left - l->content_h);
  l->origin_v = static_cast<int16_t>(r.top - l->content_v);
  l->bounds = r;
  render_reference_layer(l);
  rebuild_reference_outline(l);
}

void rebuild_reference_outline(layer* l) {
  if (l == nullptr) return;
  free_frisket_list(l);
  if (l->reference_kind == 0) return;
  if (l->retain_mask != 0 && l->reference_kind == 1 && l->reference_picture != nullptr) {
    if (copy_frisket_list(l, l->reference_picture) && !list_is_empty(&l->friskets))
      transform_frisket_points(l, l->transform, int32_t(l->origin_h) * 65536,
                               int32_t(l->origin_v) * 65536);
    return;
  }
  picture* src = reference_source(l);
  const int32_t w = l->reference_kind == 2 && l->pyramid != nullptr
                        ? l->pyramid->level_info[0].width
                        : src->width;
  const int32_t h = l->reference_kind == 2 && l->pyramid != nullptr
                        ? l->pyramid->level_info[0].height
                        : src->height;
  LongPoint pts[5] = {{0, 0}, {w * 65536, 0}, {w * 65536, h * 65536}, {0, h * 65536}, {0, 0}};
  for (LongPoint& p : pts) {
    transform_point(l->transform, &p);
    // Friskets of a layer are kept relative to its planes' origin.
    p.x -= int32_t(l->origin_h) * 65536;
    p.y -= int32_t(l->origin_v) * 65536;
  }
  TVXStringUTF8 name;
  if (!localized_string(289, 1, &name)) name.AssignUTF8("Outline ");
  name.AssignUTF8((std::string(name.UTF8CString()) + std::to_string(++g_outline_counter)).c_str());
  add_outline_frisket(l, pts, name);
}

void create_reference_layer() {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return;
  auto* l = dynamic_cast<layer*>(doc->current_floater);
  if (l == nullptr || l->reference_kind != 0 || !is_layer_kind_transformable(l)) return;
  cruiser_group* parent = parent_of(doc, l);
  if (parent == nullptr) return;
  if (auto dry = document_wet_media_services().dry_wet_paint) dry(l);
  cruiser* predecessor = previous_floater(l, &parent->children);
  if (prepare_undo(kRecordCreateReference, doc) == nullptr) return;
  // The removal record holds the list's reference while the layer is out.
  new_undo_queue_record(l, nullptr);
  l->selected = 0;
  update_layer_bounds(l, true);
  const layer_transform t =
      identity_transform(int32_t(l->bounds.left) * 65536, int32_t(l->bounds.top) * 65536);
  layer* ref = build_reference_layer(l, nullptr, t, l->masking_options[1] != 0, false);
  if (ref == nullptr) {
    // Put the layer back and drop the entry: nothing changed.
    undo_command(true);
    return;
  }
  insert_child_after(parent, predecessor, ref);
  new_undo_change_record(ref, nullptr, doc);
  ref->name = l->name;
  ref->composite_method = l->composite_method;
  ref->depth_method = l->depth_method;
  ref->layer_opacity = l->layer_opacity;
  ref->layer_value_set = l->layer_value_set;
  ref->layer_value = l->layer_value;
  ref->mask_inverted = l->mask_inverted;
  ref->feather = l->feather;
  SetCurrentFloater(doc, ref);
  if (auto choose = document_tool_services().choose_tool) choose(kLayerAdjusterTool);
  doc->current_layer_options[0] = 0;
  doc->current_layer_options[1] = 1;
  invalidate_picture_rect(doc, ref->bounds);
  record_free_transform();
  refresh_after_change();
}

void apply_layer_transform(const layer_transform& t, bool retain_mask, int16_t interpolation) {
  canvas* doc = get_current_picture();
  if (doc == nullptr) return;
  auto* l = dynamic_cast<layer*>(doc->current_floater);
  if (l == nullptr || l->kind != kFloaterPixel || l->margin_layer == 0 || l->reference_kind <= 0)
    return;
  layer_transform next = t;
  if (!compute_inverse(&next)) return;  // a degenerate matrix is refused
  if (prepare_undo(kRecordSetTransform, doc) != nullptr) new_undo_transform_record(l);
  const QDRect old_area = l->bounds;
  l->transform = next;
  l->retain_mask = retain_mask ? 1 : 0;
  invalidate_picture_rect(doc, old_area);
  l->masking_options[1] = 1;
  l->interpolation = interpolation;
  retransform_layer(l);
  invalidate_picture_rect(doc, l->bounds);
}

void commit_transform_layer(layer* l) {
  canvas* doc = get_current_picture();
  if (doc == nullptr || l == nullptr || l->kind == kFloaterShape || l->kind == kFloaterGroup ||
      l->reference_kind == 0)
    return;
  cruiser_group* parent = parent_of(doc, l);
  if (parent == nullptr) return;
  auto* copy = dynamic_cast<layer*>(copy_layer(l, &l->bounds));
  if (copy == nullptr) return;
  // The copy renders from the same source and holds its own reference to
  // it while it does (the layer copy takes one for a source layer).
  if (copy->reference_kind != l->reference_kind || reference_source(copy) == nullptr) {
    drop_reference(copy);
    copy->reference_kind = l->reference_kind;
    if (l->reference_kind == 1) {
      copy->reference_picture = l->reference_picture;
      retain_picture(copy->reference_picture);
    } else {
      copy->pyramid = l->pyramid;
      retain_image_pyramid(copy->pyramid);
    }
  }
  copy->transform = l->transform;
  copy->retain_mask = l->retain_mask;
  insert_child_after(parent, l, copy);
  if (prepare_undo(kRecordCommitTransform, doc) == nullptr) {
    unlink_floater(copy);
    drop_reference(copy);
    release_layer(copy);
    return;
  }
  new_undo_change_record(copy, nullptr, doc);
  new_undo_queue_record(l, nullptr);
  invalidate_picture_rect(doc, copy->bounds);
  copy->interpolation = 1;
  retransform_layer(copy);
  drop_reference(copy);
  update_layer_bounds(copy, true);
  if (copy->mask_entry != nullptr) copy_layer_mask_area(copy, doc->bounds, false);
  SetCurrentFloater(doc, copy);
  invalidate_picture_rect(doc, copy->bounds);
  record_commit_transform();
  refresh_after_change();
}

void place_reference(picture* placed, const layer_transform& t, bool retain_mask, bool make_pyramid,
                     const TVXStringUTF8& file_name) {
  canvas* doc = get_current_picture();
  auto alert = [] { report_failure(Status::alert(kAlertOutOfMemory)); };
  if (placed == nullptr) return;
  if (doc == nullptr || document_image_effect_services().layer_from_picture == nullptr) {
    release_picture(placed);
    return;
  }
  bool has_mask_channel = !list_is_empty(&placed->channels);
  if (!has_mask_channel) retain_mask = false;
  // Flatten into the colour plane: opaque pixels, or the mask as their
  // transparency.
  {
    const int32_t w = placed->width;
    std::vector<uint32_t> row;
    std::vector<uint8_t> mask;
    try {
      row.resize(static_cast<size_t>(std::max(w, 1)));
    } catch (...) {
      alert();
      release_picture(placed);
      return;
    }
    const bool flatten = !list_is_empty(&placed->children) || placed->depth_plane.IsValid();
    TilePicture* plane = placed->colour_plane.GetPicture();
    TilePicture* mask_plane = retain_mask ? mask_channel_plane(placed) : nullptr;
    for (int32_t y = 0; y < placed->height; ++y) {
      if (flatten)
        composite_layer_row(placed, int16_t(y), 0, int16_t(w), row.data(), false, false, true);
      else
        ReadPictureRow(plane, y, 0, w, row.data());
      for (uint32_t& p : row) p &= 0x00FFFFFFu;
      if (mask_plane != nullptr)
        ReadByteRowIntoChannel(mask_plane, int16_t(y), 0, int16_t(w), row.data(), 3, false);
      WritePictureRow(plane, y, 0, w, row.data());
    }
    if (flatten) {
      while (!list_is_empty(&placed->children)) {
        cruiser* c = floater_of(placed->children.next);
        unlink_floater(c);
        release_cruiser(c);
      }
      if (auto* c = dynamic_cast<canvas*>(placed)) c->current_floater = nullptr;
      placed->depth_plane.Release();
    }
  }
  // Outside the image is transparent.
  if (placed->colour_plane.IsValid())
    placed->colour_plane.GetPicture()->fill_value = kTransparentFill;
  placed->is_document = 1;
  deselect_layer(doc, false);
  layer* source = document_image_effect_services().layer_from_picture(placed);
  if (source == nullptr) {
    alert();
    release_picture(placed);
    return;
  }
  layer* l = build_reference_layer(source, nullptr, t, retain_mask, make_pyramid);
  release_layer(source);
  if (l == nullptr) {
    alert();
    release_picture(placed);
    return;
  }
  std::string name = placed->name.UTF8CString();
  if (name.size() > 32) {
    name.resize(32);
    // Never cut a character in half.
    while (!name.empty() && (static_cast<uint8_t>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && (static_cast<uint8_t>(name.back()) & 0x80) != 0) name.pop_back();
  }
  l->name.AssignUTF8(name.c_str());
  release_picture(placed);
  l->masking_options[1] = 1;
  append_child(doc, l);
  if (prepare_undo(kRecordPlace, doc) != nullptr) new_undo_change_record(l, nullptr, doc);
  l->composite_method = 0;
  l->depth_method = 0;
  l->layer_opacity = 0xFFFF;
  l->layer_value_set = 0;
  l->layer_value = 0;
  SetCurrentFloater(doc, l);
  doc->current_layer_options[0] = 0;
  doc->current_layer_options[1] = 1;
  invalidate_picture_rect(doc, l->bounds);
  PlaceRecord rec;
  rec.transform = t;
  rec.retain_mask = retain_mask ? 1 : 0;
  rec.pyramid = make_pyramid ? 1 : 0;
  rec.path = file_name.UTF8CString();
  record_place(rec);
  if (auto choose = document_tool_services().choose_tool) choose(kLayerAdjusterTool);
  refresh_after_change();
}

layer_transform placement_transform(const EditArea* view, LongPoint centre, int32_t sx, int32_t sy,
                                    const QDRect& frame) {
  layer_transform t;
  LongPoint p{centre.x + frame.left, centre.y + frame.top};
  // Without a view the point is a picture point already.
  const LongPoint dest = view != nullptr && view->document != nullptr
                             ? edit_area_view_to_picture_fx(*view, p)
                             : LongPoint{p.x * 65536, p.y * 65536};
  t.words[kDestX] = dest.x;
  t.words[kDestY] = dest.y;
  t.words[kForwardsXX] = sx;
  t.words[kForwardsYY] = sy;
  t.words[kBackwardsXX] = sx != 0 ? int32_t(65536.0 / sx * 65536.0) : 0;
  t.words[kBackwardsYY] = sy != 0 ? int32_t(65536.0 / sy * 65536.0) : 0;
  return t;
}

void save_reference_transform(layer* l, UndoTransformRecord* r) {
  std::copy(std::begin(l->transform.words), std::end(l->transform.words), r->transform);
  r->flag = l->retain_mask;
  r->value_1 = l->reference_built;
  r->value_2 = l->interpolation;
}

void swap_reference_transform(layer* l, UndoTransformRecord* r) {
  for (int i = 0; i < 12; ++i) std::swap(l->transform.words[i], r->transform[i]);
  std::swap(l->retain_mask, r->flag);
  std::swap(l->reference_built, r->value_1);
  std::swap(l->interpolation, r->value_2);
  retransform_layer(l);
}
