#pragma once
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "common/utilities.h"
#include "designer/core/editor_page.h"
#include "designer/core/pandrel_state.h"

namespace kvl {

// The record side of the page editor's operations: pages, buttons and sliders created, pasted and
// deleted, geometry, interlock groups and states written. Each keeps the records, the page slots
// and the picture files of the project folder in step; windows and tree follow in the editor.

// Text 881.
QString page_full_text();

// The page holds 255 elements (its used slots): creation and paste refuse more.
bool page_full(PanelFiles& files, qint32 page_id);
// Used slots of a page (EDIT_Count_Controls counts the page's elements this way).
int page_element_count(PanelFiles& files, qint32 page_id);

// Picture files of the project folder, matched without case; each tells the operation's index
// what it wrote or removed.
// Removes a picture; a missing file is no error. "" or why it could not be removed.
QString remove_picture(FolderIndex& folder, const QString& name);
// Copies a picture over whatever the target holds; a missing source removes a stale target.
// "" or why it failed.
QString copy_picture(FolderIndex& folder, const QString& from, const QString& to);
// Writes picture bytes (kept by a cut) as the file; empty bytes remove a stale target.
QString put_picture(FolderIndex& folder, const QString& name, const QByteArray& bytes);

// --- pages ---
struct NewPage {
    QString name; // trimmed
    bool popup = false;
    int popup_width = 0, popup_height = 0; // pixels (popups)
};
struct PageCreated {
    WriteResult result;
    SEITE_Typ page;
    bool start_page = false; // it became the project's start page
    WriteResult project_written;
};
// EDIT_Page_erstellen's records: the page appended; the first standard page while the project
// has no start page becomes the start page and the project record is written.
PageCreated create_page(PandrelState& st, const NewPage& in);

struct PageDeleted {
    WriteResult result;
    bool start_page_reset = false; // it was the start page: StartPage is 0 now
    WriteResult project_written;
    QStringList picture_problems;
};
// EDIT_Delete_Page's records: Deleted 1, the page's picture and its elements' pictures removed,
// the element records and slots left as they are; a deleted start page resets StartPage to 0 and
// writes the project record.
PageDeleted delete_page(PandrelState& st, qint32 page_id);

// --- elements ---
// A failed write of the records is the result's failure; a full page and a missing record are not.
enum class ElementStatus { Done,
                           PageFull, // nothing written; page_full_text() says so
                           Skipped   // no such record
};
struct PlacedElement {
    ElementStatus status = ElementStatus::Done;
    QStringList picture_problems;
    EditorElement element; // kind, ID and geometry (twips) of the new element
    QString name;
    qint16 z_order = 1;
    int value = 0; // sliders
};
using ElementResult = Result<PlacedElement>;

// EDIT_Button_erstellen / EDIT_HLeveler_erstellen / EDIT_VLeveler_erstellen's records at the
// press point (twips); refused when the page is full.
ElementResult create_button(PanelFiles& files, qint32 page_id, const QString& name, QPointF at);
ElementResult create_slider(PanelFiles& files, qint32 page_id, bool vertical, const QString& name, QPointF at);

// An entry of the copy buffer; a cut keeps the pictures' bytes with it.
Kopie_Eintrag copy_entry(const FolderIndex& folder, const EditorElement& e, bool keep_pictures);

// EDIT_Paste_Controls for one entry: a new record from the source record as it is now (deleted
// ones too), "(Kopie)" appended within the field, onto the target page (moved to 0 on an axis
// where it would overhang the page's client area), defaults of a fresh element, pictures copied.
ElementResult paste_element(PandrelState& st, const Kopie_Eintrag& entry, qint32 page_id, QSizeF page_twips,
                            FolderIndex& pictures);

// EDIT_Delete_Controls for one element: Deleted 1, its slot on the page freed (kind and ID),
// its two pictures removed. Skipped for IDs outside the file. When the element's record cannot
// be written that is the failure and nothing else changes; a failed write of the page is
// reported with the pictures' problems after it, one a line.
ElementResult delete_element(PandrelState& st, const EditorElement& e, qint32 page_id, FolderIndex& pictures);
// The element's record is marked deleted (false when it cannot be read).
bool element_deleted(PanelFiles& files, const EditorElement& e);

// EDIT_SaveControls_Position for one element: the record's Top, Left, Height, Width.
WriteResult save_geometry(PanelFiles& files, const EditorElement& e);

// EDIT_SET_Verriegelung: every listed button's Interlock becomes the list, its Mode 2.
WriteResult set_interlock(PanelFiles& files, const QList<qint32>& button_ids);
// EDIT_DEL_Verriegelung: Interlock blank, Mode 1.
WriteResult dissolve_interlock(PanelFiles& files, const QList<qint32>& button_ids);

// Z-order of a button ("in den Vordergrund" 0, "in den Hintergrund" 1).
WriteResult set_button_z_order(PanelFiles& files, qint32 id, qint16 z);
// Height and width of a button or track ("in Originalgröße setzen").
WriteResult set_element_size(PanelFiles& files, const EditorElement& e, QSizeF twips);

// The editor setters' records. IDs outside the file write nothing (a link command must not
// grow a file); false then.
bool set_button_state(PanelFiles& files, qint32 id, qint16 state, TASTE_Typ* out = nullptr);
bool set_slider_value(PanelFiles& files, qint32 id, qint16 value, REGLER_Typ* out = nullptr);
// A listed latching button turned off (State 0 written); false for other modes.
bool release_latching(PanelFiles& files, qint32 id);

// The picture an element shows: a button's of its state, a track's, a knob's (null: none).
QImage element_picture(const FolderIndex& folder, const EditorElement& e, int state);
QImage knob_picture_of(const FolderIndex& folder, qint32 id);

} // namespace kvl
