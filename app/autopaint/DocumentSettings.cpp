#include "app/autopaint/DocumentSettings.h"

#include "app/autopaint/AutoPainting.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Picture.h"

namespace bw::autopaint {

namespace {

// The record of the document that was in front (null when it had none):
// a record, not its document, so that a closed document leaves nothing
// behind (its record is deleted with it and forgotten here).
AutoPaintObject*& FrontRecord() {
  static AutoPaintObject* record = nullptr;
  return record;
}

}  // namespace

AutoPaintObject* new_document_settings() {
  // The clone behaviour gives documents no record: a process that only
  // makes documents (a command-line tool) need not make it to learn that.
  if (!auto_painting_behavior_made() && IsFeatureEnabled("AutoPaintingPresets")) return nullptr;
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr) return nullptr;
  std::unique_ptr<AutoPaintingSettings> settings(behavior->CreateSettings());
  if (!settings) return nullptr;
  auto* object = new AutoPaintObject;
  object->settings = *settings;
  return object;
}

void delete_document_settings(AutoPaintObject* object) {
  if (FrontRecord() == object) FrontRecord() = nullptr;
  delete object;
}

bool encode_document_settings(const canvas* document, std::vector<uint8_t>* out) {
  if (document == nullptr || out == nullptr) return false;
  const AutoPaintingSettings* settings = nullptr;
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior != nullptr && document == get_current_picture())
    settings = &behavior->settings;
  else if (document->auto_paint_object != nullptr)
    settings = &document->auto_paint_object->settings;
  if (settings == nullptr) return false;
  out->assign(kAutoPaintSettingsBytes, 0);
  encode_autopaint_settings(*settings, out->data());
  return true;
}

bool decode_document_settings(canvas* document, const uint8_t* data, size_t size) {
  if (document == nullptr || size != kAutoPaintSettingsBytes) return false;
  AutoPaintingSettings read;
  InitDefaultAutoPaintingSettings(&read);
  if (!decode_autopaint_settings(data, size, &read)) return false;
  if (document->auto_paint_object == nullptr) document->auto_paint_object = new AutoPaintObject;
  document->auto_paint_object->settings = read;
  return true;
}

void front_document_settings_changed(canvas* document) {
  // Not made here: windows closing after the behaviour's teardown at quit
  // would make another one.
  if (!auto_painting_behavior_made()) return;
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr) return;
  if (AutoPaintObject* left = FrontRecord()) left->settings = behavior->CaptureStrokeShapeName();
  FrontRecord() = document != nullptr ? document->auto_paint_object : nullptr;
  if (FrontRecord() != nullptr) behavior->RestoreSettings(FrontRecord()->settings);
  behavior->RefreshState();
  // The palette's controls need a document: they follow whether one is in
  // front now (a restored record published them with its values already).
  if (FrontRecord() == nullptr) behavior->PublishAutoPaintingControls(false);
}

void refresh_after_undo() {
  // An Undo can take the source-image layer away or give it back: whether
  // the document is done follows, but a run in progress keeps its state.
  if (!auto_painting_behavior_made()) return;
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior != nullptr && !behavior->playing) behavior->RefreshState();
}

void reset_document_settings_for_tests() {
  FrontRecord() = nullptr;
}

}  // namespace bw::autopaint
