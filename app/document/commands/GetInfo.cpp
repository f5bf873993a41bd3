#include "app/document/commands/GetInfo.h"

#include <string>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/WindowSeams.h"
#include "platform/toolbox/modal_dialog.h"

using bw::platform::DialogItem;
using bw::platform::DialogItemKind;
using bw::platform::ModalDialog;
using bw::platform::ModalDialogResult;

void get_info_dialog() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;

  ModalDialog dialog;
  dialog.resource_id = kGetInfoDialogId;
  DialogItem note;
  note.number = kGetInfoNoteItem;
  note.kind = DialogItemKind::kEditText;
  // The whole note: a note longer than a counted string must survive an OK
  // that did not touch it.
  note.text = document->note.UTF8CString();
  note.select_text = true;
  DialogItem name;
  name.number = kGetInfoNameItem;
  name.kind = DialogItemKind::kStaticText;
  if (document_window_services().document_name != nullptr)
    name.text = document_window_services().document_name(document).UTF8CString();
  DialogItem option;
  option.number = kGetInfoOptionItem;
  option.kind = DialogItemKind::kCheckBox;
  option.checked = (document->flags & kPictureGetInfoOption) != 0;
  dialog.items = {note, name, option};

  set_document_cursor(kArrowCursor);
  menus_enabled_changed(false);
  const ModalDialogResult result = bw::platform::RunModalDialog(dialog);
  menus_enabled_changed(true);
  if (result != ModalDialogResult::kConfirmed) return;

  // The document may have been closed while the dialog ran.
  if (get_current_picture() != document) return;
  const DialogItem* edited_note = dialog.Find(kGetInfoNoteItem);
  const DialogItem* edited_option = dialog.Find(kGetInfoOptionItem);
  if (edited_note != nullptr) {
    TVXStringUTF8 text;
    text.SetUTF8(edited_note->text.c_str());
    set_floater_note(document, text);
  }
  if (edited_option != nullptr) {
    if (edited_option->checked) {
      document->flags |= kPictureGetInfoOption;
    } else {
      document->flags &= ~kPictureGetInfoOption;
    }
  }
  MarkDocumentChanged(document, true);
}
