#include "app/colour/management/colourmanagement_wiring.h"

#include <new>

#include "app/colour/ColourManagementSettings.h"
#include "app/colour/management/CMDocument.h"
#include "app/colour/management/CMSManagerService.h"
#include "app/colour/management/ProfileDialogs.h"
#include "app/colour/management/ProfileQuestionDialogs.h"
#include "app/colour/management/ProofingDialog.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ColourSeams.h"
#include "app/menus/CanvasColourSeams.h"
#include "app/views/DocWindowSeams.h"
#include "platform/os/seams.h"

namespace {

ColourManagement* new_colour_management(canvas* document) {
  return new (std::nothrow) ColourManagement(document);
}

void release_colour_management(ColourManagement* cm) {
  delete cm;
}

const bw::platform::ColourProfile* source_profile(canvas* c) {
  return c != nullptr && c->colour_management != nullptr
             ? c->colour_management->EffectiveReference()
             : nullptr;
}

ColourManagement* copy_colour_management(const ColourManagement* cm) {
  if (cm == nullptr) return nullptr;
  auto* copy = new (std::nothrow) ColourManagement(nullptr);
  if (copy != nullptr) copy->CopyColorState(*cm);
  return copy;
}

void match_display_rows(canvas* c, uint32_t* rows, size_t row_bytes, size_t count) {
  ICMDocument* cm = get_cm_document(c);
  if (cm == nullptr || !cm->IsColorManaged()) return;
  apply_cm_transform_to_pixels(nullptr, cm->GetDisplayTransform(-1), rows, row_bytes, count);
}

bool is_proofing(const canvas* c) {
  const ICMDocument* cm = get_cm_document(c);
  return cm != nullptr && cm->IsProofing();
}

void set_proofing(canvas* c, bool on) {
  if (ICMDocument* cm = get_cm_document(c)) cm->SetProofing(on);
}

bool is_managed(canvas* c) {
  const ICMDocument* cm = get_cm_document(c);
  return cm != nullptr && cm->IsColorManaged();
}

void set_managed(canvas* c, bool on) {
  if (ICMDocument* cm = get_cm_document(c)) cm->SetColorManaged(on);
}

std::wstring profile_name(canvas* c) {
  const ICMDocument* cm = get_cm_document(c);
  if (cm == nullptr) return {};
  if (cm->UsesDefaultProfile()) {
    ICMProfile* shared = new_cm_profile();
    if (shared == nullptr) return {};
    shared->OpenFile(get_default_rgb_profile_name());
    std::wstring name = shared->GetDescription();
    shared->Release();
    return name;
  }
  return cm->GetProfile() != nullptr ? cm->GetProfile()->GetDescription() : std::wstring();
}

bool managed_display(canvas* c, int32_t* display) {
  ICMDocument* cm = get_cm_document(c);
  if (cm == nullptr || !cm->IsColorManaged()) return false;
  if (display != nullptr) *display = cm->GetDisplayIndex();
  return true;
}

}  // namespace

ICMDocument* get_cm_document(const canvas* picture) {
  return picture != nullptr ? picture->colour_management : nullptr;
}

void install_colourmanagement_services() {
  DocumentColourManagementServices services;
  services.new_colour_management = new_colour_management;
  services.release_colour_management = release_colour_management;
  services.source_profile = source_profile;
  services.copy_colour_management = copy_colour_management;
  services.match_display_rows = match_display_rows;
  services.resolve_profile = resolve_read_document_profile;
  services.set_uses_default_profile = [](canvas* c, bool uses) {
    if (ICMDocument* cm = get_cm_document(c)) cm->SetUsesDefaultProfile(uses);
  };
  services.begin_cmyk_import = begin_read_cmyk_import;
  services.convert_cmyk_row = convert_read_cmyk_row;
  services.end_cmyk_import = [](CMYKImportConverter* converter) { delete converter; };
  bw::seams::install(services);
  bw::seams::install(CanvasProofingServices{is_proofing, set_proofing});
  bw::seams::install(
      DocWindowColourManagementServices{is_managed, set_managed, profile_name, managed_display});
  bw::seams::install(
      ColourManagementServiceTable{[]() -> CMSManager* { return &GetCMSManagerService(); }});
  install_profile_question_dialogs();
  // Canvas > Assign Profile, Convert to Profile and Color Proofing, and
  // the CMYK import's question.
  install_profile_dialogs();
  install_proofing_dialog();
}

void reset_colourmanagement_for_tests() {
  profile_questions() = ProfileQuestions{};
  reset_cms_manager_service_for_tests();
}
