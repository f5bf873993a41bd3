// Toolbox glue: the small routines through which the foundation and the older
// core reach the system for things that are not files, fonts or resource
// files: ticks and beeps, opening a web address, the clipboard's text, string
// and version resources, the colour picker, finding another running program,
// routine records for the plug-in host, and two conversions of the font code.
//
// Every routine reports failure through its result (status, system error,
// bool or null); none throws or shows an alert. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/VXStatus.h"
#include "platform/toolbox/dialogs.h"

class TVXString;
class TVXStringUTF8;

// The tick rate of CurrentTickCount (VXMemMgr.h): 60.
uint32_t TicksPerSecond();

// Sounds the alert sound: the display's bell where the window system has
// one (platform/toolbox/display.h), and counted (BeepCount) always, so a
// headless run can tell it beeped.
void Beep(int16_t duration);
uint32_t BeepCount();
void reset_beep_count_for_tests();

// Opens the address with the user's preferred application. kVXErrGeneral
// when the text is no well-formed absolute URL or the opener cannot start.
VXStatus OpenURL(const TVXStringUTF8& url);

// Removes menu mnemonics: "&x" becomes "x", "&&" becomes "&", a final "&" is
// dropped, a NUL character ends the text.
void StripAmpersands(TVXString& text);

// The 'STR ' resource `id` from the open resource files: its bytes after the
// length byte, as many as the resource holds less one. kVXErrResNotFound
// when missing.
VXStatus GetStringResource(int16_t id, TVXString& text);

// The system's string resource ('STR ' -16096), a length-prefixed string.
// The text is cleared first; false when the resource is missing.
bool GetSystemStringResource(TVXString& text);

// The clipboard's text (flavour 'TEXT'), through the platform clipboard.
bool PutClipboardText(const TVXString& text);
bool ClipboardHasText();
bool GetClipboardText(TVXString& text);

// The installed physical memory in bytes; saturates at 0x7FFFFFFF, as the
// system's 32-bit answer did.
void GetPhysicalMemorySize(int32_t& bytes);

// The system colour picker, prompt "Choose color", with `colour` selected.
// When the user chooses a colour it is written back; on cancel, or when no
// picker exists on this system, `colour` is unchanged. Always true.
using RGBColor = bw::platform::RGBColor16;
bool ChooseColor(RGBColor& colour);

// The fields of a version resource ('vers'): major (a binary-coded decimal
// byte, as stored), minor and bug-fix nibbles, the stage letter ('d', 'a',
// 'b', or 0 for a final release; another stage byte leaves `stage` as it was)
// and the build byte. kVXErrGeneral when fewer than 4 bytes are given.
VXStatus DecodeVersionResource(const uint8_t* bytes, uint32_t size, uint8_t& major, uint8_t& minor,
                               uint8_t& bugFix, char& stage, uint8_t& build);

// The application's version resource ('vers' 1 of the current resource
// file), decoded as DecodeVersionResource does. kVXErrResNotFound when the
// file has none.
VXStatus GetVersionResource(uint8_t& major, uint8_t& minor, uint8_t& bugFix, char& stage,
                            uint8_t& build);

// A process serial number; {0, 0} is no process. Here the low word holds the
// process id.
struct ProcessSerialNumber {
  uint32_t highLongOfPSN = 0;
  uint32_t lowLongOfPSN = 0;
};

constexpr int16_t procNotFound = -600;

// This process (its process id in the low word); always 0.
int16_t GetCurrentProcess(ProcessSerialNumber* psn);
// Bringing a process to the front is the window system's business: 0 for
// this process, procNotFound for any other.
int16_t SetFrontProcess(const ProcessSerialNumber* psn);
// The process whose windows are in front: this one, the only process with
// windows on the application's desktop, unless a test puts another there.
int16_t GetFrontProcess(ProcessSerialNumber* psn);
// Whether two serial numbers name one process; 0, or procNotFound for a
// null argument.
int16_t SameProcess(const ProcessSerialNumber* a, const ProcessSerialNumber* b, bool* result);
void set_other_process_in_front_for_tests(bool other);

// Programs are not marked with four-character signatures on this system: a
// signature names a program by the name of its executable, registered here
// (the application registers its own and those it talks to). An empty name
// removes the entry.
void RegisterProcessSignature(uint32_t signature, const char* executableName);
void reset_process_signatures_for_tests();

// The first running process (by process id) whose program file, or else
// whose command name, is the executable registered for `signature`. On a
// match `psn` receives it and `appPath` (when given) its program path; 0.
// procNotFound when the signature is not registered or no process matches.
int16_t FindProcessBySignature(uint32_t signature, ProcessSerialNumber& psn,
                               TVXStringUTF8* appPath);

// PowerPC glue cannot exist on this processor and no memory is ever made
// executable: always null.
void* MakePowerPCGlue(uint32_t address);

// The plug-in host's routine record: the routine's address and a 32-bit 0.
struct RoutineRecord {
  void* routine;
  uint32_t zero;
};

// A record from the system's NewPtr holding {routine, 0}; release it with
// bw::platform::DisposePtr. Null when the allocation fails.
RoutineRecord* NewRoutineRecord(void* routine);

// A 16.16 number as a single-precision real: value x 2^-16.
float FixedToFloat(int32_t value);

// Between the font code's style byte and the QuickDraw style: bits 0, 1, 2, 5
// and 6 stay, bits 3 and 4 (outline, shadow) change places, bit 7 is dropped.
uint8_t MapStyleBits(uint8_t style);

// The smaller of two 32-bit values.
inline int32_t MinLong(int32_t a, int32_t b) {
  return a < b ? a : b;
}
