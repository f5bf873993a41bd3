#include "app/document/DocumentServices.h"

#include <cstring>

DocumentServices& document_services() {
  static DocumentServices services;
  return services;
}

void reset_document_services() { document_services() = DocumentServices{}; }

void write_script_record_header(int16_t type, int16_t flags, int32_t length) {
  auto write = document_services().scripts.write_script_field;
  if (write == nullptr) return;
  uint8_t header[8];
  std::memcpy(header, &type, 2);
  std::memcpy(header + 2, &flags, 2);
  std::memcpy(header + 4, &length, 4);
  write(header, 8, 6);
}
