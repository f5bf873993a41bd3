// The welcome pages' commands: the "brushwerk://" addresses a welcome page
// links to, registered with the URL command table (welcome/WebControl.h)
// in this order, the first matching prefix winning:
//
//   new/ open/ open_pp/ close/ right/ left/ template/ check/ update/
//   color/ tracking/ color_tutor/ whatsnew/ devtools/ mru/ videos
//   guidebook workspace/ quickstart/ exit/
//
// ("videos" and "guidebook" have no final "/"). Three kinds of handler:
// - HandleWelcomeUrl stores the command as the pending command (kind 1:
//   run, then show the dialog again; kind 2: run only) and closes the
//   dialog; the command runs from the event loop once it has closed;
// - HandleWelcomeFrameUrl sets the frames' pages: parts
//   "brushwerk://<key>/<value>" separated by ";" with the keys "right",
//   "left" (pages of the resources folder), "leftonline", "leftoffline",
//   "rightonline", "rightoffline" (addresses; "channeltag" in an online
//   value stands for the frame's channel address);
// - close/, check/<true|...> and update/<true|...> act at once.
//
// What runs after the dialog closed reaches the commands of the areas
// above through WorkspaceShellServices (app/workspace/WorkspaceSeams.h).
// Main thread only.
#pragma once

#include <string>

struct PendingWelcomeCommand;

// Registers the prefixes (again: adds nothing).
void RegisterWelcomeCommands();

int HandleWelcomeUrl(char* url);
int HandleWelcomeFrameUrl(char* url);
int CloseWelcomeCommand(char* url);
int SetShowAtStartup(char* url);
int SetAutomaticUpdateChecks(char* url);

// The "new/" command's action: File New, then tool 1 (also Return and
// Enter in the dialog).
void NewFromWelcome(PendingWelcomeCommand* command);

// Decodes "%XY" escapes (X and Y upper-case hexadecimal digits) of an open
// argument. False, and nothing opened, for a "%" without two such digits
// after it: a lower-case or cut escape would name another file.
bool PercentDecode(const std::string& text, std::string* out);

// The value of part `key` of a frame-control address: the text after the
// first "brushwerk://<key>/" up to the next ";"; empty when absent.
std::string FrameUrlPart(const std::string& address, const char* key);
