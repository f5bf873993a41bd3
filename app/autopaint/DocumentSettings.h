// The auto-painting settings a document keeps: made with the document when
// the behaviour gives it a record (the default behaviour does, the clone
// behaviour does not), stored in its file as the 'APST' block, and swapped
// with the current settings when its window stops or starts being the
// front one.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/autopaint/AutoPaintingSettings.h"

class canvas;

// The record a canvas holds (Picture.h keeps it as an opaque pointer).
struct AutoPaintObject {
  bw::autopaint::AutoPaintingSettings settings;
};

namespace bw::autopaint {

AutoPaintObject* new_document_settings();
void delete_document_settings(AutoPaintObject* object);
// The block a save writes: the current settings for the current document,
// else the document's own record; false (nothing to write) when it has none.
bool encode_document_settings(const canvas* document, std::vector<uint8_t>* out);
// A block read from the document's file: the document gets a record (made
// with the defaults when missing) filled from it. False, nothing changed,
// for a block that is not these settings.
bool decode_document_settings(canvas* document, const uint8_t* data, size_t size);
// The front document changed: the one left keeps the current settings, the
// new one gives its own back.
void front_document_settings_changed(canvas* document);
// After an Undo or a Redo: the behaviour's state follows the document.
void refresh_after_undo();

void reset_document_settings_for_tests();

}  // namespace bw::autopaint
