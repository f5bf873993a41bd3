// What a reader tells of a file beyond the document it made: that the file
// was damaged or cut short, so the document holds only what could be read,
// and the notes on what it changed of what the file holds (16-bit samples
// reduced to 8 bits).
//
// The reader notes them here while it reads; the registry's open
// (open_with_format) takes them for the one read it ran and hands them to
// its caller with the document, and the layer that talks to the user tells
// them once, naming the file. A reader that refuses a damaged file reports
// the same damaged-file status as its failure.
//
// Main thread only; one read at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"

// "The file is damaged or truncated", with "(read 3 of 16 rows)" when the
// reader knows how far it got (`total` above 0), else the detail given.
Status damaged_file_status(int32_t read, int32_t total, const char* unit = "rows");
Status damaged_file_status(std::string detail = {});
bool is_damaged_file_status(const Status& status);

// "16-bit samples reduced to 8 bits".
Status reduced_samples_note();
// More extra channels than a document holds: only the first is kept.
Status extra_channels_dropped_note();

// The read in progress: the damage (the first one noted counts) and the
// notes (each said once).
void note_read_damage(const Status& damage);
void note_read(const Status& note);

struct ReadReport {
  Status damage;
  std::vector<Status> notes;
};
// What was noted since the last take, leaving nothing noted.
ReadReport take_read_report();

void reset_read_report_for_tests();
