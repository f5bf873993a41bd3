// The current workspace's settings file: the user's primary resource file
// ("Support Files" in the workspace folder), where the general preferences,
// the quit settings, the shortcut sets, the palette layouts, the shape
// settings, the substituted tools' variants and the digests of the saved
// variants are kept.
//
// Start-up opens it (phase 18) before anything reads it, through the
// contents manager's item for it: the user's copy, read and write, made as
// an empty resource file of type 'QZST' when there is none. A file that is
// there but is no resource file any more (cut short, written over) is kept
// beside the new one as "<name>.damaged" (an older one there is replaced),
// reported in one line, and every setting starts from its default. The
// readers of the settings ask the item for the file when they read; the
// substituted tools and the variant digests are handed its number here.
//
// Every change is written through at once (put_resource_bytes), and what is
// left at quit when the contents manager closes its items: the file is
// replaced whole each time, never written into, so the old one stays until
// the new one is complete. Main thread only.
#pragma once

#include <cstdint>

#include "app/workspace/BrushwerkContents.h"

inline constexpr OSType kWorkspaceSettingsType = 0x515A5354;  // 'QZST'
// The name a damaged settings file is kept under: its own name followed by
// this.
inline constexpr const char kDamagedSettingsSuffix[] = ".damaged";

// 'UNPR' 0 "Undo Max Level": one byte, the undo level limit the quit kept.
inline constexpr uint32_t kUndoLevelsType = 0x554E5052;  // 'UNPR'
inline constexpr int16_t kUndoLevelsId = 0;
inline constexpr int16_t kMostWorkspaceUndoLevels = 32;

// Opens (or makes) the settings file through `primary` and hands its number
// to the substituted tools and the variant digests. False when it can be
// neither opened nor made: the workspace cannot be used then.
bool open_workspace_settings(ResourceFile& primary);

// The presets file ("Brushwerk Libraries"), the contents manager's settings
// item, where the named presets of the effects, the grids and the recorded
// strokes are kept. With the user's own content it is the user's copy in
// the workspace folder, read and write, made empty when there is none;
// without it, the application's own copy, read only and checked against
// its digest when digests are on. The stroke library and the presets are
// handed its number. False when the user's copy can be neither opened nor
// made, or the application's copy fails its digest; a missing application
// copy leaves the presets without a file (nothing can be kept), since the
// application's copy could never be written anyway.
bool open_presets_file(ResourceFile& settings, bool user_content, bool check_digest);

// The undo level limit the settings file keeps ('UNPR' 0's first byte, at
// most 32) becomes the undo stack's; 32 when the file keeps none.
void load_undo_levels_setting(int16_t file);
