// The file-name template editor's field (app/export/name_template_editor.h) drawn
// with ImGui: the "##nametemplate" text field with its hint and help and,
// for a given texture, the name it would be exported under.
#pragma once

#include "app/export/name_template_editor.h"


namespace NameTemplateEditor {

void draw(Editor& editor, Document& document, DocumentSettingsRefs settings, UndoHistory* history,
          TextureEntry* texture);

}  // namespace NameTemplateEditor
