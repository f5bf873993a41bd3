// The mixer's two files: the swatch file (type 'MSWT'), a short text of
// the 42 swatch colours, and the pad file (type 'SCRT'), five text lines of
// scale, pan, background and size followed by the pad's pixels as raw
// AARRGGBB bytes. Both carry the creator 'QZPC'; readers do not need the
// type (a file without it is still read).
//
// No reader or writer here shows a message: the readers fall back to the
// default file of the same folder, the writers answer false at the first
// failure and leave the pad as it was.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t kMixerSwatchFileType = 0x4D535754u;  // 'MSWT'
inline constexpr uint32_t kMixerPadFileType = 0x53435254u;     // 'SCRT'
inline constexpr uint32_t kMixerFileCreator = 0x515A5043u;     // 'QZPC'

// The default files' names (entries 69 and 71 of numbered table 3), plain
// file names.
std::string default_mixer_swatch_name();
std::string default_mixer_pad_name();

// Reads a swatch file into the swatches; an empty path asks with the open
// dialog. False when no file could be read.
bool ReadMixerSwatches(const std::string& path);
bool WriteMixerSwatches(const std::string& path);
// Reads a pad file; an empty path asks with the open dialog. False when no
// file could be opened; true otherwise, also when nothing in it was
// recognised.
bool ReadMixerPad(const std::string& path);
// Writes the pad file whole (a temporary file renamed over the target).
bool WriteMixerPad(const std::string& path);

// A file the system hands over to open: a swatch file ('MSWT') or a pad
// file ('SCRT', by its Finder type) is read into the mixer and the answer
// is true; any other file is left to the document opener (false).
bool OpenMixerFileIfMixer(const std::string& path);

// The menu commands that ask where to save.
void SaveMixerColorsAs();
void SaveMixerPadAs();
// At quit: the default files written when the mixer was changed; the flag
// is cleared. Always true (nothing here holds up the quit).
bool SaveMixerIfChanged();
