// Making a variant of the current category current and leaving it: the
// loaded variant (the one the current record was read from), reading a
// variant by its number, refusing plug-in variants whose plug-in is
// missing, preparing the engine for the record, and saving the state the
// user painted with into the variant's changed copy when it is left.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/signals.h"

// A plug-in variant whose plug-in is not installed.
inline constexpr int16_t kAlertPluginMissing = 566;

// The variants of the current category are the items of the variant
// selector; variant n (1-based) is item n - 1.
int16_t variant_count();
bool variant_name_at(int16_t n, std::string* name);

// Makes variant n (1-based) current: the variant being left is saved, the
// new one read (its changed copy first) and activated, and its category's
// "CategoryData.xml" names it. False, with nothing changed, when n is out
// of range, no file of it reads completely, or its plug-in is missing
// (alert 566).
bool load_variant_at_index(int16_t n);

// Prepares the engine and the controls for the current record; a plug-in
// variant whose plug-in is missing shows alert 566 and touches nothing.
// A plug-in variant takes its plug-in's stroke or pen type, and the plug-in
// serving the record is made current (BrushPluginRegistry.h); handing the
// plug-in and a plug-in layer their private data waits for the plug-in
// host.
void activate_current_variant(bool sync_controls);
// Whether activating `v` leaves something behind that activating another
// variant after it need not replace: the current colours it carries, the
// type a plug-in gives it, its captured dab.
bool activation_outlasts_next(const struct brush_variant& v);

// A variant became current (activated, made current by name, or played):
// its clone type applies to the cloning state, with the cloning controls
// and the clone source updated when the flags say so.
inline bw::signals::Signal<uint8_t, bool, bool> current_clone_type_changed{
    "current_clone_type_changed"};

// A variant was activated: the stroke pressure table is built again, by
// force. With `own` set under the variant's brush-tracking scale and power
// (16.16), otherwise under the application's brush-tracking settings (the
// two values are then 0).
inline bw::signals::Signal<bool, int32_t, int32_t> variant_pressure_curve_changed{
    "variant_pressure_curve_changed"};

// Writes the current record as the loaded variant's changed copy (and then
// its category's data file). Does nothing (and answers true) while a
// script plays back or when no variant is loaded; a failed write keeps the
// old copy, shows alert 152 (the user folder cannot be written) and
// answers false.
bool save_current_variant();
// While a script plays back nothing is saved: leaving a variant then
// writes no changed copy.
bool variant_saving_suspended();

// When the current record is a captured-dab variant with its image loaded,
// writes that image as the ".jpg" companion of `variant` in the user
// location.
void write_captured_dab_companion(const std::string& library, const std::string& category,
                                  const std::string& variant);

// The loaded variant: its number (0 none; -1 makes the next load skip
// saving the variant just removed) and names.
int16_t loaded_variant_number();
void set_loaded_variant_number(int16_t n);
const std::string& loaded_category_name();
const std::string& loaded_variant_name();
// Whether the loaded variant was read from its changed copy rather than
// its definition.
bool loaded_from_changed_copy();

// True for variants a brush plug-in serves ("pen-type" 100 and above or
// "stroke-type" 10 and above) whose plug-in is not registered.
bool variant_plugin_missing(const struct brush_variant& v);

void reset_current_variant_for_tests();
