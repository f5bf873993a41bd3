#include "foundation/VXToolbox.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/os/processes.h"
#include "platform/os/sysinfo.h"
#include "platform/os/url.h"
#include "platform/toolbox/clipboard.h"
#include "platform/toolbox/display.h"

namespace {

constexpr uint32_t kTextFlavor = 0x54455854;   // 'TEXT'
constexpr uint32_t kStringType = 0x53545220;   // 'STR '
constexpr uint32_t kVersionType = 0x76657273;  // 'vers'
constexpr int16_t kSystemStringId = -16096;

// A resource handle released when it goes out of scope.
class ResourceHandle {
 public:
  explicit ResourceHandle(bw::platform::Handle h) : h_(h) {}
  ~ResourceHandle() {
    if (h_ != nullptr) ReleaseResource(h_);
  }
  ResourceHandle(const ResourceHandle&) = delete;
  ResourceHandle& operator=(const ResourceHandle&) = delete;
  explicit operator bool() const { return h_ != nullptr; }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(*h_); }
  uint32_t Size() const {
    const bw::platform::Size n = bw::platform::GetHandleSize(h_);
    return n > 0 && *h_ != nullptr ? static_cast<uint32_t>(n) : 0;
  }

 private:
  bw::platform::Handle h_;
};

uint32_t& BeepCounter() {
  static uint32_t count = 0;
  return count;
}

std::map<uint32_t, std::string>& SignatureTable() {
  static std::map<uint32_t, std::string> table;
  return table;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint32_t TicksPerSecond() {
  return 60;
}

void Beep(int16_t /*duration*/) {
  ++BeepCounter();
  bw::platform::SoundDisplayBell();
}

uint32_t BeepCount() {
  return BeepCounter();
}

void reset_beep_count_for_tests() {
  BeepCounter() = 0;
}

VXStatus OpenURL(const TVXStringUTF8& url) {
  const std::string text = url.UTF8CString();
  if (!bw::platform::IsWellFormedURL(text)) return kVXErrGeneral;
  return bw::platform::OpenURLWithDefaultApplication(text) == 0 ? kVXNoErr : kVXErrGeneral;
}

void StripAmpersands(TVXString& text) {
  TVXDynamicString copy;
  copy = text;
  text.Assign(nullptr, 0);
  const int32_t count = static_cast<int32_t>(copy.CharCount());
  for (int32_t i = 0; i < count; ++i) {
    uint16_t c = copy.CharAt(i);
    if (c == 0) break;
    if (c == '&') {
      if (i + 1 >= count) break;
      c = copy.CharAt(++i);
      if (c == 0) break;
    }
    text.AppendCharCode(c);
  }
}

VXStatus GetStringResource(int16_t id, TVXString& text) {
  ResourceHandle resource(GetResource(kStringType, id));
  if (!resource) return kVXErrResNotFound;
  const uint32_t size = resource.Size();
  if (size <= 1)
    text.Assign(nullptr, 0);
  else
    text.Assign(resource.Bytes() + 1, size - 1);
  return kVXNoErr;
}

bool GetSystemStringResource(TVXString& text) {
  text.Assign(nullptr, 0);
  ResourceHandle resource(GetResource(kStringType, kSystemStringId));
  if (!resource) return false;
  const uint32_t size = resource.Size();
  if (size == 0) return true;
  // The length byte is trusted only as far as the resource reaches.
  const uint32_t length = std::min<uint32_t>(resource.Bytes()[0], size - 1);
  text.Assign(resource.Bytes() + 1, length);
  return true;
}

bool PutClipboardText(const TVXString& text) {
  if (!bw::platform::ClearClipboard()) return false;
  return bw::platform::PutClipboardFlavor(kTextFlavor, text.Buffer(), text.ByteLength());
}

bool ClipboardHasText() {
  return bw::platform::ClipboardFlavorSize(kTextFlavor) > 0;
}

bool GetClipboardText(TVXString& text) {
  if (!ClipboardHasText()) return false;
  std::vector<uint8_t> bytes;
  if (!bw::platform::GetClipboardFlavor(kTextFlavor, bytes) || bytes.empty()) return false;
  text.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return true;
}

void GetPhysicalMemorySize(int32_t& bytes) {
  const uint64_t total = bw::platform::PhysicalMemoryBytes();
  bytes = static_cast<int32_t>(total > 0x7FFFFFFFu ? 0x7FFFFFFFu : total);
}

bool ChooseColor(RGBColor& colour) {
  RGBColor picked = colour;
  if (bw::platform::PickColor("Choose color", picked) == bw::platform::PickerOutcome::kChosen)
    colour = picked;
  return true;
}

VXStatus DecodeVersionResource(const uint8_t* bytes, uint32_t size, uint8_t& major, uint8_t& minor,
                               uint8_t& bugFix, char& stage, uint8_t& build) {
  if (bytes == nullptr || size < 4) return kVXErrGeneral;
  major = bytes[0];
  minor = static_cast<uint8_t>(bytes[1] >> 4);
  bugFix = static_cast<uint8_t>(bytes[1] & 0x0F);
  switch (bytes[2]) {
    case 0x20:
      stage = 'd';
      break;
    case 0x40:
      stage = 'a';
      break;
    case 0x60:
      stage = 'b';
      break;
    case 0x80:
      stage = 0;
      break;
    default:
      break;
  }
  build = bytes[3];
  return kVXNoErr;
}

VXStatus GetVersionResource(uint8_t& major, uint8_t& minor, uint8_t& bugFix, char& stage,
                            uint8_t& build) {
  ResourceHandle resource(Get1Resource(kVersionType, 1));
  if (!resource) return kVXErrResNotFound;
  return DecodeVersionResource(resource.Bytes(), resource.Size(), major, minor, bugFix, stage,
                               build);
}

int16_t GetCurrentProcess(ProcessSerialNumber* psn) {
  if (psn == nullptr) return procNotFound;
  psn->highLongOfPSN = 0;
  psn->lowLongOfPSN = uint32_t(::getpid());
  return 0;
}

int16_t SetFrontProcess(const ProcessSerialNumber* psn) {
  if (psn == nullptr || psn->highLongOfPSN != 0 || psn->lowLongOfPSN != uint32_t(::getpid()))
    return procNotFound;
  return 0;
}

namespace {
bool& OtherProcessInFront() {
  static bool other = false;
  return other;
}
}  // namespace

int16_t GetFrontProcess(ProcessSerialNumber* psn) {
  if (psn == nullptr) return procNotFound;
  const int16_t err = GetCurrentProcess(psn);
  // A process id no process has: another program is in front.
  if (OtherProcessInFront()) psn->highLongOfPSN = 1;
  return err;
}

int16_t SameProcess(const ProcessSerialNumber* a, const ProcessSerialNumber* b, bool* result) {
  if (a == nullptr || b == nullptr || result == nullptr) return procNotFound;
  *result = a->highLongOfPSN == b->highLongOfPSN && a->lowLongOfPSN == b->lowLongOfPSN;
  return 0;
}

void set_other_process_in_front_for_tests(bool other) {
  OtherProcessInFront() = other;
}

void RegisterProcessSignature(uint32_t signature, const char* executableName) {
  if (executableName == nullptr || *executableName == '\0')
    SignatureTable().erase(signature);
  else
    SignatureTable()[signature] = executableName;
}

void reset_process_signatures_for_tests() {
  OtherProcessInFront() = false;
  SignatureTable().clear();
}

int16_t FindProcessBySignature(uint32_t signature, ProcessSerialNumber& psn,
                               TVXStringUTF8* appPath) {
  const auto entry = SignatureTable().find(signature);
  if (entry == SignatureTable().end()) return procNotFound;
  const std::string& wanted = entry->second;
  for (const bw::platform::RunningProcess& p : bw::platform::ListRunningProcesses()) {
    const bool matches = p.executable.empty() ? p.name == wanted : BaseName(p.executable) == wanted;
    if (!matches) continue;
    psn.highLongOfPSN = 0;
    psn.lowLongOfPSN = static_cast<uint32_t>(p.pid);
    if (appPath != nullptr) appPath->SetUTF8(p.executable.c_str());
    return 0;
  }
  return procNotFound;
}

void* MakePowerPCGlue(uint32_t /*address*/) {
  return nullptr;
}

RoutineRecord* NewRoutineRecord(void* routine) {
  bw::platform::Ptr block =
      bw::platform::NewPtr(static_cast<bw::platform::Size>(sizeof(RoutineRecord)));
  if (block == nullptr) return nullptr;
  auto* record = new (block) RoutineRecord{routine, 0};
  return record;
}

float FixedToFloat(int32_t value) {
  return static_cast<float>(std::ldexp(static_cast<double>(value), -16));
}

uint8_t MapStyleBits(uint8_t style) {
  uint8_t result = style & 0x67;
  if (style & 0x08) result |= 0x10;
  if (style & 0x10) result |= 0x08;
  return result;
}
