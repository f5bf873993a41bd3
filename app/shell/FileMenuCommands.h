// The handlers of the File menu's commands that the shell carries out: New
// (asking with the New dialog), Open, Open Recent (the item chosen tells
// which entry), Place, Save, Save As, Iterative Save, Revert (asking first)
// and Quit, which Exit shares. Their enablers are the menus' own
// (app/menus/FileEditCommands.h). Also the opening of a document for Select
// Source Image without one (the entry point "open_document_for_source").
//
// Main thread only.
#pragma once

// From install_shell_services(), after the menus registered their records.
void register_file_menu_commands();
