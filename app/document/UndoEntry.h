// Undo entries as the floater tree sees them. Entries are `queue` nodes in a
// canvas's undo and redo lists, newest first. The undo machinery (pushing,
// closing, exchanging) adds its operations and fields to these classes.
#pragma once

#include <cstdint>

#include "app/document/Picture.h"

class base_undo_stack_entry : public queue {
 public:
  base_undo_stack_entry();
  ~base_undo_stack_entry() override;
  virtual void undo() = 0;
  virtual void redo() = 0;
  virtual void close() = 0;
  virtual void exchange() = 0;
};

// A record of a floater moved by a grouping operation: the floater and the
// floater that preceded it (null at the front of its list).
struct FloaterMoveRecord {
  ListLinks link;
  cruiser* floater;
  cruiser* previous;
};

class undo_stack_entry : public base_undo_stack_entry {
 public:
  undo_stack_entry();
  // Frees the move records.
  ~undo_stack_entry() override;

  int16_t kind = 0;        // operation kind
  int16_t command_id = 0;  // the operation's script record type
  canvas* document = nullptr;
  picture* target = nullptr;
  ListLinks floater_moves;  // FloaterMoveRecord, oldest first
};

// The newest entry of the picture's undo list, or null.
base_undo_stack_entry* GetCurrentUndoRecord(canvas* document);
