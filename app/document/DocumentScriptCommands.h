// The document's script commands: the layer commands, the Edit commands,
// layer creation, the reference layers' transforms, undo and redo, each
// declared once (app/scriptcore/ScriptCommands.h) with its entries.
// Called from install_document_services().
#pragma once

void register_document_script_commands();
