#include "app/document/DocumentServices.h"

DocumentServices& document_services() {
  static DocumentServices services;
  return services;
}

void reset_document_services() { document_services() = DocumentServices{}; }
