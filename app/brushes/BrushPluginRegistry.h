// The brush library's side of brush plug-ins: the registry of plug-in brush
// methods, into which the plug-ins register theirs, the lock kept on the
// plug-in whose method is current, and the brush suite table handed to
// plug-ins.
//
// A plug-in brush method is known by its identifier (what a variant stores)
// and its name (menu text, and what the "plugin_method" script record
// names); it owns a pen-type of 100 and up. The host talks to the plug-in
// through its message procedure: "AI Lock Plug-in" when its method becomes
// current, "AI Unlock Plug-in" when another one does, "Plugin Brush Pack"
// for the private data a variant keeps. No plug-in is registered by default.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/stroke/BrushSuite.h"

struct brush_variant;

// What the brush library needs to know of one in-process brush plug-in.
struct BrushPluginInfo {
  bool stroke_plugin = false;  // supplies a stroke type
  bool method_plugin = false;  // supplies a method
  int16_t stroke_type = 0;     // its stroke type (10 and above)
  int16_t pen_type = 0;        // its method (100 and above)
};

inline constexpr const char* kPluginLockMessage = "AI Lock Plug-in";
inline constexpr const char* kPluginUnlockMessage = "AI Unlock Plug-in";
inline constexpr const char* kPluginPackMessage = "Plugin Brush Pack";
// The private data a variant keeps, handed back to its plug-in in *answer.
inline constexpr const char* kPluginUnpackMessage = "Plugin Brush Unpack";

// A message to a plug-in; the answer (when the message has one) into
// *answer. 0 for success.
using brush_plugin_message_t = int32_t (*)(const char* message, std::string* answer);

struct BrushPluginMethod {
  std::string name;
  std::string identifier;   // at most 31 bytes: the variant's field
  int16_t pen_type = 0;     // 100 and up
  int16_t stroke_type = 0;  // 10 and up when the plug-in supplies a stroke type
  brush_plugin_message_t message = nullptr;
};

// Adds a method; false (nothing added) for a pen-type below 100, an empty or
// over-long identifier, an empty name, or an identifier, name or pen-type
// already registered.
bool register_brush_plugin_method(const BrushPluginMethod& method);

// A method of that identifier is registered.
bool find_plugin_method(const std::string& identifier);
// What the brush library needs to know of that plug-in; false when none.
bool brush_plugin_info(const std::string& identifier, BrushPluginInfo* out);
// Sets the current variant's pen-type to the named method's and locks its
// plug-in; false when no method has that name (nothing changes).
bool select_plugin_brush_method(const std::string& name);
// Finds the method of the current variant's pen-type (100 and up), unlocks
// the previously locked plug-in and locks this one, remembers it as current
// and copies it into the variant; its name into *name. False (any lock
// released) when no registered method has that pen-type.
bool sync_plugin_method_lock(std::string* name);
// The plug-in the current variant names by its identifier, made current (its
// method locked when the variant's pen-type is a plug-in's); true, with the
// identifier, when that plug-in is registered and then current.
bool select_current_brush_plugin(std::string* identifier);
// What the plug-in host does for a plug-in variant as it becomes current.
// The plug-in of that identifier gives the variant its type: its stroke
// type when the variant's is 10 and up and the plug-in supplies one, else
// its pen-type when the variant's is 100 and up. False when nothing was
// stored.
bool assign_plugin_type_by_name(const std::string& identifier, brush_variant* variant);
// Makes the plug-in serving the current variant current: the method of its
// pen-type (100 and up), else the one supplying its stroke type (10 and
// up), else none; the new one is locked and the previous one unlocked.
void select_brush_plugin();

// Hands the variant's private data (the length-prefixed bytes a pack
// answer left, at most 43) to the current brush plug-in; nothing without
// one.
void set_brush_plugin_options(const brush_variant& variant);

// With a current method: sets PluginBrush in the pen-control flags, copies
// its identifier into the variant's and a pack answer of fewer than 45
// characters into the private data.
void copy_plugin_method_to_variant(brush_variant* variant);
// The name of the current plug-in method; empty when none.
const std::string& current_plugin_method_name();

// The menu of the plug-in brush methods: their names in registration order.
std::vector<std::string> plugin_brush_methods_menu();

// The 35-entry brush suite, made on first use: the host's entries 0
// (suite version), 30 (tile memory) and 32 (method lookup), the rest the
// engine's.
const brush_suite_table& brush_suite();
inline constexpr int32_t kBrushSuiteVersion = 1;

void reset_brush_plugin_registry_for_tests();
