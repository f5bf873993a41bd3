#include "app/document/model/Picture.h"

#include "app/document/model/LayerThumbnailCache.h"

#include <new>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/ImagePyramid.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/AutoPaintSeams.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MaterialSeams.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/seams/ViewSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/MarqueeOutline.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "platform/os/endian.h"

using bw::platform::DisposeHandle;
using bw::platform::Handle;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::LoadBEDouble;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;
using bw::platform::StoreBEDouble;

picture_owned_object::~picture_owned_object() = default;

GuideSettings::GuideSettings() {
  list_init(&horizontal);
  list_init(&vertical);
}

namespace {

void free_annotations(ListLinks* head) {
  while (!list_is_empty(head)) {
    ListLinks* l = head->next;
    list_remove(l);
    delete reinterpret_cast<PictureAnnotation*>(l);
  }
}

canvas*& current_picture_slot() {
  static canvas* current = nullptr;
  return current;
}

}  // namespace

void add_annotation(picture* p, PictureAnnotation* a) {
  list_insert_after(p->annotations.previous, &a->link);
}

// --- picture ---

picture::picture() {
  list_init(&friskets);
  list_init(&annotations);
  list_init(&channels);
}

picture::~picture() {
  PictureGlobals& g = picture_globals();
  if (g.current_pattern == this) g.current_pattern = nullptr;
  if (g.clone_source == this) {
    g.clone_source = nullptr;
    use_pattern_as_clone_source();
  }
  if (g.stroke_picture == this) g.stroke_picture = nullptr;
  delete owned_object;
  owned_object = nullptr;
  free_annotations(&annotations);
  // The planes go in this order. Each handle gives up its own share only: a
  // plane shared with another picture (a source plane, an undo copy) stays
  // alive for its other holders and is freed with the last of them.
  wet_plane.Release();
  wet_paint_plane.Release();
  wet_paint_plane_2.Release();
  depth_plane.Release();
  colour_plane.Release();
  free_channel_list(this);
  if (!list_is_empty(&friskets)) free_frisket_list(this);
  if (wet_paint_state != nullptr) destroy_wet_paint_record(wet_paint_state);
  wet_paint_state = nullptr;
  // The children are released by the group part, then the floater part.
}

void picture::release() {
  if (ref_count <= 1) {
    delete this;
    return;
  }
  --ref_count;
}

void retain_picture(picture* p) {
  if (p == nullptr) return;
  if (p->ref_count < 1) p->ref_count = 1;  // the creator's reference
  ++p->ref_count;
}

void release_picture(picture* p) {
  if (p != nullptr) p->release();
}

// --- layers ---

layer::layer() = default;

layer::~layer() {
  // A reference layer gives back what it refers to, margin layer or not.
  if (reference_kind == 1) {
    release_picture(reference_picture);
    reference_picture = nullptr;
  } else if (reference_kind == 2 && pyramid != nullptr) {
    release_image_pyramid(pyramid);
    pyramid = nullptr;
  }
}

void layer::set_plain(bool /*plain*/) {}

cruiser_plugin::cruiser_plugin() = default;

cruiser_plugin::~cruiser_plugin() {
  plugin_layer_kind().detach(this);
  plugin = nullptr;
  release_picture(source_picture);
  source_picture = nullptr;
  for (Handle& h : handles) {
    if (h != nullptr) DisposeHandle(h);
    h = nullptr;
  }
  kind = kFloaterPixel;
}

namespace {
void set_plane_valid(TilePictureRef& plane, bool valid) {
  if (TilePicture* t = plane.GetPicture()) t->valid = valid ? 1 : 0;
}
}  // namespace

water_color_layer::water_color_layer() {
  kind = kFloaterWaterColour;
}

water_color_layer::~water_color_layer() = default;

void water_color_layer::set_plain(bool plain) {
  kind = plain ? kFloaterPixel : kFloaterWaterColour;
  set_plane_valid(wet_plane, !plain);
  set_plane_valid(depth_plane, !plain);
  set_plane_valid(wet_paint_plane, !plain);
}

liquid_ink_layer::liquid_ink_layer() {
  kind = kFloaterLiquidInk;
}

liquid_ink_layer::~liquid_ink_layer() = default;

void liquid_ink_layer::set_plain(bool plain) {
  kind = plain ? kFloaterPixel : kFloaterLiquidInk;
  set_plane_valid(wet_plane, !plain);
  set_plane_valid(depth_plane, !plain);
}

// --- shapes and text ---

shape::shape() {
  kind = kFloaterShape;
  list_init(&compound_members);
}

shape::~shape() {
  release_cruiser(fill_raster);
  release_cruiser(stroke_raster);
  if (outline != nullptr) DisposeHandle(outline);
  outline = nullptr;
  delete_queue_entries(&compound_members);
}

text_cruiser::text_cruiser() {
  kind = kFloaterText;
}

text_cruiser::~text_cruiser() {
  if (text_attributes != nullptr) text_kind().destroy_attributes(text_attributes);
  text_attributes = nullptr;
}

// --- canvas ---

canvas::canvas() {
  change_marker.document = this;
  change_marker.changed = 0;
  list_init(&undo_list);
  list_init(&redo_list);
  list_init(&mosaic_lists[0]);
  list_init(&mosaic_lists[1]);
  undo_head = &undo_list;
  redo_head = &redo_list;
  if (document_auto_paint_services().new_auto_paint_object != nullptr)
    auto_paint_object = document_auto_paint_services().new_auto_paint_object();
  canvas_view_changed(this);
  thumbnail_cache = LayerThumbnailCache::Create();
  if (document_colour_management_services().new_colour_management != nullptr)
    colour_management = document_colour_management_services().new_colour_management(this);
}

canvas::~canvas() {
  if (get_current_picture() == this) set_current_picture(nullptr);
  // First: the thumbnails read the layers and channels freed below.
  LayerThumbnailCache::Destroy(thumbnail_cache);
  thumbnail_cache = nullptr;
  forget_document_shape_counter(this);
  free_saved_selection(this);
  if (auto_paint_object != nullptr &&
      document_auto_paint_services().delete_auto_paint_object != nullptr)
    document_auto_paint_services().delete_auto_paint_object(auto_paint_object);
  auto_paint_object = nullptr;
  if (picture_globals().stroke_canvas == this) picture_globals().stroke_canvas = nullptr;
  // The channel list goes while this is still a canvas (the picture's own
  // channels follow in ~picture).
  if (channel_selection != nullptr) free_channel_list(this);
  if (is_document != 0) {
    release_picture(flattened_copy);
    flattened_copy = nullptr;
    if (emap != nullptr && document_wet_media_services().delete_emap != nullptr)
      document_wet_media_services().delete_emap(emap);
    emap = nullptr;
    dispose_tool_overlay_record(this);
    delete ruler_settings;
    ruler_settings = nullptr;
    if (guides != nullptr) free_guide_lists(guides);
    delete guides;
    guides = nullptr;
    undo_group.reset();
    undo_group_depth = 0;
    delete_queue_entries(&undo_list);
    delete_queue_entries(&redo_list);
    free_mosaic_lists(this);
    free_marquee_outline(this);
    document_released(this);
    selection_object = nullptr;
    if (paper_handle != nullptr) DisposeHandle(paper_handle);
    paper_handle = nullptr;
  } else {
    // Entries only exist on a completed document; never leave any behind.
    delete_queue_entries(&undo_list);
    delete_queue_entries(&redo_list);
  }
  file_format = nullptr;
  if (colour_management != nullptr &&
      document_colour_management_services().release_colour_management != nullptr)
    document_colour_management_services().release_colour_management(colour_management);
  colour_management = nullptr;
}

// --- golden-ratio grid ---

bool decode_golden_grid_chunk(const uint8_t* b, size_t size, GoldenGridChunk* out) {
  if (b == nullptr || out == nullptr || size != kGoldenGridChunkBytes) return false;
  out->enabled = static_cast<int32_t>(LoadBE32(b + 0));
  out->orientation = static_cast<int32_t>(LoadBE32(b + 4));
  out->size = LoadBEDouble(b + 8);
  out->angle = LoadBEDouble(b + 16);
  for (int i = 0; i < 3; ++i) {
    out->byte_settings[i] = static_cast<int32_t>(LoadBE32(b + 24 + 8 * i));
    out->long_settings[i] = static_cast<int32_t>(LoadBE32(b + 28 + 8 * i));
  }
  out->centre_h = LoadBEDouble(b + 48);
  out->centre_v = LoadBEDouble(b + 56);
  out->words[0] = static_cast<int16_t>(LoadBE16(b + 64));
  out->words[1] = static_cast<int16_t>(LoadBE16(b + 66));
  return true;
}

void encode_golden_grid_chunk(const GoldenGridChunk& c, uint8_t b[kGoldenGridChunkBytes]) {
  StoreBE32(b + 0, static_cast<uint32_t>(c.enabled));
  StoreBE32(b + 4, static_cast<uint32_t>(c.orientation));
  StoreBEDouble(b + 8, c.size);
  StoreBEDouble(b + 16, c.angle);
  for (int i = 0; i < 3; ++i) {
    StoreBE32(b + 24 + 8 * i, static_cast<uint32_t>(c.byte_settings[i]));
    StoreBE32(b + 28 + 8 * i, static_cast<uint32_t>(c.long_settings[i]));
  }
  StoreBEDouble(b + 48, c.centre_h);
  StoreBEDouble(b + 56, c.centre_v);
  StoreBE16(b + 64, static_cast<uint16_t>(c.words[0]));
  StoreBE16(b + 66, static_cast<uint16_t>(c.words[1]));
}

void set_grid_settings(canvas* c, const GoldenGridChunk* chunk) {
  if (c == nullptr || chunk == nullptr) return;
  GoldenGridSettings& g = c->grid_settings;
  g.enabled = chunk->enabled != 0 ? 1 : 0;
  g.orientation = static_cast<int8_t>(chunk->orientation);
  g.size = chunk->size;
  g.angle = chunk->angle;
  for (int i = 0; i < 3; ++i) {
    g.byte_settings[i] = static_cast<uint8_t>(chunk->byte_settings[i]);
    g.long_settings[i] = chunk->long_settings[i];
  }
  g.centre_h = chunk->centre_h;
  g.centre_v = chunk->centre_v;
  g.words[0] = chunk->words[0];
  g.words[1] = chunk->words[1];
}

bool get_grid_settings(const canvas* c, GoldenGridChunk* chunk) {
  if (c == nullptr || chunk == nullptr) return false;
  const GoldenGridSettings& g = c->grid_settings;
  chunk->enabled = g.enabled;
  chunk->orientation = g.orientation;  // sign-extended
  chunk->size = g.size;
  chunk->angle = g.angle;
  for (int i = 0; i < 3; ++i) {
    chunk->byte_settings[i] = g.byte_settings[i];  // zero-extended
    chunk->long_settings[i] = g.long_settings[i];
  }
  chunk->centre_h = g.centre_h;
  chunk->centre_v = g.centre_v;
  chunk->words[0] = g.words[0];
  chunk->words[1] = g.words[1];
  return g.enabled != 0;
}

// --- tool overlay record ---

ToolOverlayRecord* new_tool_overlay_record(canvas* c) {
  if (c == nullptr) return nullptr;
  dispose_tool_overlay_record(c);
  c->tool_overlay_record = new (std::nothrow) ToolOverlayRecord();
  return c->tool_overlay_record;
}

void dispose_tool_overlay_record(canvas* c) {
  if (c == nullptr) return;
  delete c->tool_overlay_record;
  c->tool_overlay_record = nullptr;
}

// --- application-wide references ---

canvas* get_current_picture() {
  return current_picture_slot();
}

void set_current_picture(canvas* document) {
  current_picture_slot() = document;
}

PictureGlobals& picture_globals() {
  static PictureGlobals globals;
  return globals;
}

CloneSourceRef& CloneSourceRef::operator=(picture* p) {
  engine_host_store().clone_source = p;
  return *this;
}

CloneSourceRef::operator picture*() const {
  return static_cast<picture*>(engine_host_store().clone_source);
}

void reset_picture_globals_for_tests() {
  picture_globals() = PictureGlobals{};
  picture_globals().clone_source = nullptr;
}

void use_pattern_as_clone_source() {
  PictureGlobals& g = picture_globals();
  if (g.current_pattern != nullptr) g.clone_source = g.current_pattern;
}
