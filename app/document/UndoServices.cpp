#include "app/document/UndoServices.h"

UndoServices& undo_services() {
  static UndoServices services;
  return services;
}

void reset_undo_services() {
  undo_services() = UndoServices{};
}
