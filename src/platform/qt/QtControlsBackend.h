#pragma once
// Shared pieces of the Qt backend of the windowing classes.
#include <QMimeData>
#include <Qt>

#include "platform/controls/Services.h"

namespace kx {

// The system's clipboard formats as MIME data and back: the standard text formats as text,
// bitmaps as images, registered formats as private MIME types ("Rich Text Format" also as
// text/rtf), file lists as URLs.
void DataToMime(const std::map<Word, std::string>& data, const std::vector<std::string>& files,
                QMimeData& mime);
TDataObject MimeToDataObject(const QMimeData& mime);
Integer QtActionsToEffects(Qt::DropActions actions);
Qt::DropAction EffectToQtAction(Integer effect);
Qt::DropActions EffectsToQtActions(Integer effects);
// A drop into one of the program's own windows took the data of the drag running from here.
// (Reading a drag's data through MimeToDataObject, as the program's windows do while the drag
// passes over them, does not count as a target taking it.)
void NoteLocalDropTaken();
// Whether the MIME data is that of the drag running from this program (the contract's text).
bool IsDragFromHere(const QMimeData* mime);

// Installs the real services (dialogs, beep, clipboard, drag, links, screen grab, single
// instance).
void InstallQtServices();

}  // namespace kx
