#include "foundation/StartupFoundation.h"

#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"

namespace {

constexpr uint32_t kTranslationType = 0x5452534C;  // 'TRSL'
constexpr int16_t kTranslationId = 10000;

// A missing resource leaves the table as it was: the bytes pass unchanged.
bool load_text_translation() {
  bw::platform::Handle resource = GetResource(kTranslationType, kTranslationId);
  if (resource == nullptr) return true;
  if (*resource != nullptr)
    LoadCharTranslationTable(reinterpret_cast<const unsigned char*>(*resource),
                             uint32_t(bw::platform::GetHandleSize(resource)));
  ReleaseResource(resource);
  return true;
}

}  // namespace

const bw::startup::Phase kTextTranslationPhase{"text translation table", 0, &load_text_translation};
