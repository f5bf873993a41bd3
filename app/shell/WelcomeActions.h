// What the welcome pages' commands run in the areas above the workspace
// (the members "welcome_*" of WorkspaceShellServices, app/workspace/
// WorkspaceSeams.h): File New and Open, the templates and recent documents,
// the colour-management and preferences dialogs, the help files, Quick
// Clone for a photo painting and Quit. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/window.h"

class canvas;

namespace welcome_actions {

void file_new();
void file_open();
bool open_document(const char* path, const wchar_t* title);
void template_names(std::vector<std::string>* names);
void open_template(int32_t n);
void recent_document_names(std::vector<std::wstring>* names);
void open_recent_document(int32_t n);
void show_colour_settings();
void show_preferences(int16_t page);
void open_help_entry(int16_t table, int16_t index);
void open_help_file(const wchar_t* name);
void photo_painting();
int32_t open_document_count();
void quit();

// The welcome page asked for where no document stands (File menu, the
// welcome event), as the welcome dialog's page 0.
void show_wanted_welcome_page();
// A document window that opens closes the welcome dialog: the user has what
// they came for.
void close_welcome_for_document(canvas* document, bw::platform::WindowRef window);

}  // namespace welcome_actions
