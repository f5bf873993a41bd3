// The CMYK separations: RGB pixels to printing inks (three inks C, M, Y or
// four C, M, Y, K) and back, for the separation plates of the print command,
// the printable-colours mode of the colour pickers and Tonebridge's plates.
//
// Two resources of the separations file (the contents manager's
// separations item) drive it: a setup ('QZEP', found by name) and the table
// it names ('QZMX'). Both lie in the machine's own byte order: 16-bit
// integers as they are, reals as 96-bit extended numbers
// (platform/os/extended_number.h). Loading copies both out of the file and
// builds, once, every lookup the conversions need; converting a pixel then
// costs three index look-ups and seven linear interpolations in the table's
// grid (RGB to ink) or a Neugebauer sum over the 8 or 16 ink primaries (ink
// to RGB). All floating-point work happens while building.
//
// Words: an RGB word holds red in bits 16-23, green 8-15, blue 0-7 (the top
// byte is ignored on input and 0 on output); an ink word C in bits 24-31,
// M 16-23, Y 8-15, K 0-7 (0 with three inks), 0 no ink and 255 full ink.
//
// There is one separation state per process. A user brackets its work with
// ensure_separation_tables and release_separation_tables(loaded here), so
// that tables somebody else loaded stay. Every conversion needs loaded
// tables; without them it writes no ink (zeros) and black.
//
// Main thread only: the state and the one-entry memo of each converter (the
// last colour and its result, kept across calls) are not locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The set the program uses everywhere: entry 190 of message table 1.
std::string standard_separation_set_name();

// Loads the named setup and the table it names from the separations file
// and builds the tables. False, with nothing loaded, when the file cannot
// be opened, either resource is missing or damaged, or memory runs out;
// separation_tables_alert() then says which message to show.
bool load_separation_tables(const std::string& name);
// The same from an open resource file (the resource map's reference).
bool load_separation_tables_from(int16_t resource_file, const std::string& name);
// Builds the tables from a setup and a table as they lie in the file
// (tests and the loader). False, with nothing loaded, when they are too
// short or inconsistent.
bool adopt_separation_resources(std::vector<uint8_t> setup, std::vector<uint8_t> table);
// Present: loaded-here false, true. Otherwise loaded-here true and the
// answer of load_separation_tables.
bool ensure_separation_tables(const std::string& name, bool* loaded_here);
bool separation_tables_loaded();
// With `flag`, release_separation_resources; otherwise nothing.
void release_separation_tables(bool flag);
void release_separation_resources();
// The message of the last failed load: 158 no setup of that name, 157 no
// table of the name the setup gives (or one that is damaged), 11 no memory;
// 0 when the file could not be opened (callers show their own).
int16_t separation_tables_alert();

// 3 or 4 while tables are loaded, 0 otherwise.
int separation_ink_count();

void rgb_to_cmyk_row(const uint32_t* source, uint32_t* destination, int32_t count);
void cmyk_to_rgb_row(const uint32_t* source, uint32_t* destination, int32_t count);
// One ink a pixel: plate 0 C, 1 M, 2 Y, 3 K (zeros with three inks).
void rgb_to_plate_row(const uint32_t* source, uint8_t* destination, int32_t count, int plate);
// The colour the inks print for `rgb` (through its ink word and back); the
// top byte becomes 0. Without tables the colour stays as it is. Called clip_to_printable_color
// where the colour pickers' flag decides whether to clip (app/colour/PaperColour.h): that entry
// keeps the name and calls this one.
uint32_t printable_separation_colour(uint32_t rgb);

void reset_separation_tables_for_tests();
