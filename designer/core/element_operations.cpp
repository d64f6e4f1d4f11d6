/*
 * Carries out the page editor's changes on the stored records: an operation reads a record through
 * PanelFiles, alters a few fields and writes it back. Creating and pasting append a record first,
 * because the ID that names the pictures and goes into the returned element is read from the
 * record after the append. Deletion marks a record instead of removing it, so a later paste can
 * still read its source. Picture files are found and tracked through a FolderIndex, and trouble
 * with them is collected as text beside the result. A full page or a missing record comes back as
 * a status, apart from a write failure.
 */
#include "designer/core/element_operations.h"

#include "common/atomic_file.h"
#include "common/language.h"
#include "common/picture_file.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "designer/core/element_pictures.h"
#include "designer/core/interlock.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace kvl {

namespace {

// The first failure of several steps is the one reported.
void keep_first(WriteResult& into, const WriteResult& r)
{
    // Only a result that is still a success is replaced, so a later success cannot hide an earlier
    // failure and a second failure is dropped.
    if (into && !r)
        into = r;
}

void note(QStringList& problems, const QString& why)
{
    if (!why.isEmpty())
        problems.append(why);
}

// For a button `which` is the state, for a slider 0 is the track and any other value the knob.
// Going through 0 and 1 therefore reaches both pictures of either kind.
QString picture_name(bool button, qint32 id, int which)
{
    return button ? button_picture(id, which) : (which == 0 ? track_picture(id) : knob_picture(id));
}

// A picture file of the project folder as it is copied: a regular file of the folder only, no
// link (its target may lie outside). A missing file gives empty bytes and no problem.
QByteArray read_picture(const FolderIndex& folder, const QString& name, QString* problem)
{
    const QString path = folder.find(name);
    if (path.isEmpty())
        return {};
    Result<QByteArray> bytes = read_regular_file(path, kMaxPictureFileBytes, LinkRule::Refuse);
    // A failed read returns empty bytes just as a missing file does. Only `problem` tells the two
    // apart, so callers have to look at it and not at the bytes.
    if (!bytes) {
        *problem = QStringLiteral("nicht kopiert: ") + bytes.error();
        return {};
    }
    return *bytes;
}

ElementResult failed(const WriteResult& r)
{
    return Failure{r.error()};
}

// The Result counts as a success here, so a caller has to check the status too before it uses the
// element, which is left at its defaults.
ElementResult status_only(ElementStatus s)
{
    PlacedElement out;
    out.status = s;
    return out;
}

QRectF geometry_of(float left, float top, float width, float height)
{
    return QRectF(left, top, width, height);
}

} // namespace

QString page_full_text()
{
    return text(881, QStringLiteral("Seite kann insgesamt nur 255 Bedienelemente aufnehmen"));
}

int page_element_count(PanelFiles& files, qint32 page_id)
{
    const auto page = files.read_page(page_id);
    return page ? page->element_count() : 0;
}

// Full means either that the count has reached the limit or that no slot is free. A page that
// cannot be read is not reported as full, and page_element_count gives 0 for it.
bool page_full(PanelFiles& files, qint32 page_id)
{
    const auto page = files.read_page(page_id);
    return page && (page->element_count() >= SEITE_Typ::kMaxElements || page->free_slot() < 0);
}

QString remove_picture(FolderIndex& folder, const QString& name)
{
    const QString path = folder.find(name);
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.remove())
        return QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), f.errorString());
    // Noted only after the removal worked, so a file that could not be removed stays in the index.
    // The name passed on is that of the file found, whose case may differ from `name`.
    folder.note_removed(QFileInfo(path).fileName());
    return {};
}

QString put_picture(FolderIndex& folder, const QString& name, const QByteArray& bytes)
{
    // Empty bytes mean that there is no picture. The old file has to go, or the element would show
    // a picture left under its name.
    if (bytes.isEmpty())
        return remove_picture(folder, name);
    const QString path = folder.path_for(name);
    if (const WriteResult written = write_file_atomic(path, bytes); !written)
        return written.error();
    folder.note_written(QFileInfo(path).fileName());
    return {};
}

QString copy_picture(FolderIndex& folder, const QString& from, const QString& to)
{
    QString problem;
    const QByteArray bytes = read_picture(folder, from, &problem);
    if (!problem.isEmpty()) {
        // Not copied: the copy shows no stale picture of that name either.
        const QString removed = remove_picture(folder, to);
        return removed.isEmpty() ? problem : problem + QStringLiteral("\r\n") + removed;
    }
    // A missing source gets here as empty bytes without a problem, and put_picture then removes
    // the target.
    return put_picture(folder, to, bytes);
}

// ---- pages ----

PageCreated create_page(PandrelState& st, const NewPage& in)
{
    PageCreated out;
    const TwipsPerPixel t;
    // Trimmed before the cut, so that blanks which are dropped anyway do not use up the width of
    // the name.
    const QString name = trim_blanks(in.name).left(SEITE_Typ::kNameWidth);
    const float color = st.Optionen.ED_PageColor;
    SEITE_Typ page;
    if (in.popup) {
        // The order is top, left, height, width, so the height comes before the width and each is
        // converted with the factor of its own axis. A popup is stored at 0,0, a standard page
        // takes its place and size from the project.
        page = SEITE_Typ::created(0, QStringLiteral("PP"), name, 0, 0, float(in.popup_height) * t.y,
                                  float(in.popup_width) * t.x, color);
    } else {
        const PROJEKT_Typ& p = st.PROJEKT_Daten;
        page = SEITE_Typ::created(0, QStringLiteral("PA"), name, p.PageTop * t.y, p.PageLeft * t.x,
                                  p.PageHeight * t.y, p.PageWidth * t.x, color);
    }
    // The page goes in with ID 0. The ID used below is the one it holds after the append, which is
    // why it is copied to the result only then.
    out.result = st.Dateien.append_page(page);
    if (!out.result)
        return out;
    out.page = page;
    // A StartPage below 1 means that the project has none yet. The page is already stored at this
    // point, so a failed write of the project record is reported in project_written and leaves
    // `result` a success.
    if (!in.popup && st.PROJEKT_Daten.StartPage < 1) {
        st.PROJEKT_Daten.StartPage = page.ID;
        out.start_page = true;
        out.project_written = PROJEKT_Datei_schreiben(st.project_file(), st.PROJEKT_Daten);
    }
    return out;
}

PageDeleted delete_page(PandrelState& st, qint32 page_id)
{
    PageDeleted out;
    auto page = st.Dateien.read_page(page_id);
    if (!page) {
        out.result = WriteResult::failure(QStringLiteral("Seite %1 gibt es nicht").arg(page_id));
        return out;
    }
    FolderIndex folder(st.Pfad_Projekt);
    page->Deleted = 1;
    note(out.picture_problems, remove_picture(folder, page_picture(page_id)));
    for (const Element_Slot_Typ& slot : page->Slots) {
        if (slot.ID <= 0)
            continue;
        // The kind has to be checked before picture_name is called, since that treats whatever is
        // not a button as a slider.
        if (slot.Kind == QLatin1String("BU") || slot.Kind == QLatin1String("LE")) {
            const bool button = slot.Kind == QLatin1String("BU");
            note(out.picture_problems, remove_picture(folder, picture_name(button, slot.ID, 0)));
            note(out.picture_problems, remove_picture(folder, picture_name(button, slot.ID, 1)));
        }
    }
    out.result = st.Dateien.write_page(*page);
    // Reset only once the page is stored as deleted. With StartPage at 0, the next standard page
    // made by create_page becomes the start page.
    if (out.result && st.PROJEKT_Daten.StartPage == page_id) {
        st.PROJEKT_Daten.StartPage = 0;
        out.start_page_reset = true;
        out.project_written = PROJEKT_Datei_schreiben(st.project_file(), st.PROJEKT_Daten);
    }
    return out;
}

// ---- elements ----

ElementResult create_button(PanelFiles& files, qint32 page_id, const QString& name, QPointF at)
{
    if (page_full(files, page_id))
        return status_only(ElementStatus::PageFull);
    // The vertical coordinate goes first: y becomes Top and x becomes Left.
    TASTE_Typ t = TASTE_Typ::created(0, page_id, trim_blanks(name).left(TASTE_Typ::kNameWidth), float(at.y()),
                                     float(at.x()));
    if (const WriteResult w = files.append_button(t); !w)
        return failed(w);
    PlacedElement out;
    out.element.kind = ElementKind::Button;
    // Read after the append, as the record was created with ID 0.
    out.element.id = t.ID;
    out.element.geometry = geometry_of(t.Left, t.Top, t.Width, t.Height);
    out.name = t.Name;
    out.z_order = t.ZOrder;
    return out;
}

ElementResult create_slider(PanelFiles& files, qint32 page_id, bool vertical, const QString& name, QPointF at)
{
    if (page_full(files, page_id))
        return status_only(ElementStatus::PageFull);
    REGLER_Typ g = REGLER_Typ::created(0, qint16(page_id), vertical ? QStringLiteral("V") : QStringLiteral("H"),
                                       trim_blanks(name).left(REGLER_Typ::kNameWidth), float(at.y()), float(at.x()));
    if (const WriteResult w = files.append_slider(g); !w)
        return failed(w);
    PlacedElement out;
    // The stored record marks the direction with "V" or "H", the editor with two element kinds.
    // This has to agree with the letter chosen above.
    out.element.kind = vertical ? ElementKind::VerticalSlider : ElementKind::HorizontalSlider;
    out.element.id = g.ID;
    out.element.geometry = geometry_of(g.Left, g.Top, g.Width, g.Height);
    // The knob shows the new slider's value as the opened page does: 0 at the left end or the bottom.
    out.element.knob = knob_geometry(out.element.geometry, vertical, g.Value);
    out.name = g.Name;
    return out;
}

// Without keep_pictures the entry holds just kind and ID, and the paste copies the files of the
// source. A cut has to read the bytes before delete_element removes those files.
Kopie_Eintrag copy_entry(const FolderIndex& folder, const EditorElement& e, bool keep_pictures)
{
    Kopie_Eintrag k;
    k.Kind = e.slot_kind();
    k.ID = e.id;
    if (keep_pictures) {
        k.kept_pictures = true;
        QString problem;
        k.picture0 = read_picture(folder, picture_name(e.is_button(), e.id, 0), &problem);
        // The exchange empties `problem`. Otherwise a failure of the first picture would be noted
        // again after a successful read of the second.
        note(k.kept_problems, std::exchange(problem, QString()));
        k.picture1 = read_picture(folder, picture_name(e.is_button(), e.id, 1), &problem);
        note(k.kept_problems, problem);
    }
    return k;
}

ElementResult paste_element(PandrelState& st, const Kopie_Eintrag& entry, qint32 page_id, QSizeF page_twips,
                            FolderIndex& pictures)
{
    PanelFiles& files = st.Dateien;
    const bool button = entry.Kind == QLatin1String("BU");
    if (entry.ID <= 0 || !(button || entry.Kind == QLatin1String("LE")))
        return status_only(ElementStatus::Skipped);
    PlacedElement out;
    if (button) {
        auto src = files.read_button(entry.ID);
        // The source is checked before the page, so an entry without a record is Skipped even when
        // the target page is full.
        if (!src)
            return status_only(ElementStatus::Skipped);
        if (page_full(files, page_id))
            return status_only(ElementStatus::PageFull);
        TASTE_Typ t = *src;
        // Cut after the suffix is added, so the result fits the field; a long name loses part or
        // all of " (Kopie)".
        t.Name = (trim_blanks(src->Name) + QStringLiteral(" (Kopie)")).left(TASTE_Typ::kNameWidth);
        t.PageID = page_id;
        // Each axis is tested on its own. On a page 6000 high, Top 5500 with Height 800 ends at
        // 6300 and Top becomes 0, while Top 5200 ends exactly at 6000 and stays.
        if (double(t.Top) + t.Height > page_twips.height())
            t.Top = 0;
        if (double(t.Left) + t.Width > page_twips.width())
            t.Left = 0;
        // The copy leaves its source's interlock group: set_interlock gives members Mode 2 and the
        // list of IDs, and both are replaced here. State 0 and Deleted 0 matter because the source
        // may be switched on or already deleted.
        t.ZOrder = 1;
        t.Mode = 1;
        t.State = 0;
        t.Interlock = QStringLiteral("0");
        t.Deleted = 0;
        // The copy also carries the raw bytes of the source record. Two text fields in them are
        // overwritten, 100 wide at 188 and 98 wide at 496, and this has to happen before the
        // append so that the new record does not take over their old text.
        RecordWriter w(TASTE_Typ::kSize, t.bytes);
        w.seek(188).text(100, QStringLiteral("0"));
        w.seek(496).text(98, QString());
        t.bytes = w.bytes();
        if (const WriteResult r = files.append_button(t); !r)
            return failed(r);
        out.element.kind = ElementKind::Button;
        out.element.id = t.ID;
        out.element.geometry = geometry_of(t.Left, t.Top, t.Width, t.Height);
        out.name = t.Name;
    } else {
        auto src = files.read_slider(entry.ID);
        // The entry's kind does not tell the direction, so a record that is neither horizontal nor
        // vertical is skipped before anything is written.
        if (!src || !(src->horizontal() || src->vertical()))
            return status_only(ElementStatus::Skipped);
        if (page_full(files, page_id))
            return status_only(ElementStatus::PageFull);
        REGLER_Typ g = *src;
        g.Name = (trim_blanks(src->Name) + QStringLiteral(" (Kopie)")).left(REGLER_Typ::kNameWidth);
        g.PageID = qint16(page_id);
        if (double(g.Top) + g.Height > page_twips.height())
            g.Top = 0;
        if (double(g.Left) + g.Width > page_twips.width())
            g.Left = 0;
        g.ZOrder = 1;
        g.Active = 1;
        g.Value = 0;
        g.Deleted = 0;
        RecordWriter w(REGLER_Typ::kSize, g.bytes);
        w.seek(77).text(100, QStringLiteral("0"));
        w.seek(2787).text(48, QString());
        g.bytes = w.bytes();
        if (const WriteResult r = files.append_slider(g); !r)
            return failed(r);
        const TwipsPerPixel t;
        out.element.kind = g.vertical() ? ElementKind::VerticalSlider : ElementKind::HorizontalSlider;
        out.element.id = g.ID;
        out.element.geometry = geometry_of(g.Left, g.Top, g.Width, g.Height);
        // The knob takes 1/6.1 of the slider's length, so a Height of 6100 gives a knob 1000 high.
        // A horizontal knob is also moved in by two pixels, converted to twips, on both axes.
        if (g.vertical())
            out.element.knob = QRectF(g.Left, g.Top, g.Width, g.Height / 6.1);
        else
            out.element.knob = QRectF(g.Left + 2.0 * t.x, g.Top + 2.0 * t.y, g.Width / 6.1, g.Height);
        out.name = g.Name;
    }
    // Pictures that could not be read at the cut are reported here, with each paste of the entry.
    out.picture_problems << entry.kept_problems;
    for (int which = 0; which < 2; ++which) {
        // The target name needs the new ID, the source name the old one. Kept bytes are used after
        // a cut because the source files may be gone by now.
        const QString to = picture_name(button, out.element.id, which);
        if (entry.kept_pictures)
            note(out.picture_problems, put_picture(pictures, to, which == 0 ? entry.picture0 : entry.picture1));
        else
            note(out.picture_problems, copy_picture(pictures, picture_name(button, entry.ID, which), to));
    }
    return out;
}

ElementResult delete_element(PandrelState& st, const EditorElement& e, qint32 page_id, FolderIndex& pictures)
{
    PanelFiles& files = st.Dateien;
    WriteResult w;
    if (e.is_button()) {
        auto t = files.read_button(e.id);
        if (!t)
            return status_only(ElementStatus::Skipped);
        t->Deleted = 1;
        w = files.write_button(*t);
    } else {
        auto g = files.read_slider(e.id);
        if (!g)
            return status_only(ElementStatus::Skipped);
        g->Deleted = 1;
        w = files.write_slider(*g);
    }
    // The element stays: its slot and pictures are left as they are.
    if (!w)
        return Failure{w.error()};
    // Reached only when the element is stored as deleted. If the page cannot be read, no slot is
    // freed and that is not reported as a failure.
    if (auto page = files.read_page(page_id)) {
        const QString kind = e.slot_kind();
        for (Element_Slot_Typ& slot : page->Slots) {
            // Buttons and sliders are looked up separately by ID, so button 7 and slider 7 can
            // stand on one page. The kind has to match as well, or the wrong slot would be freed.
            if (slot.Kind == kind && slot.ID == e.id) {
                slot = Element_Slot_Typ{};
                keep_first(w, files.write_page(*page));
                break;
            }
        }
    }
    PlacedElement out;
    out.element = e;
    // The record is marked deleted by now, so the pictures go even if writing the page failed.
    // Their problems are then joined to that failure below.
    note(out.picture_problems, remove_picture(pictures, picture_name(e.is_button(), e.id, 0)));
    note(out.picture_problems, remove_picture(pictures, picture_name(e.is_button(), e.id, 1)));
    if (!w)
        return Failure{(QStringList{w.error()} + out.picture_problems).join(QStringLiteral("\r\n"))};
    return out;
}

bool element_deleted(PanelFiles& files, const EditorElement& e)
{
    if (e.is_button()) {
        const auto t = files.read_button(e.id);
        return t && t->Deleted != 0;
    }
    const auto g = files.read_slider(e.id);
    return g && g->Deleted != 0;
}

// The record is read afresh and only its four geometry fields change, so its other values stay as
// stored. A missing record gives a default WriteResult, which counts as a success.
WriteResult save_geometry(PanelFiles& files, const EditorElement& e)
{
    const QRectF& g = e.geometry;
    if (e.is_button()) {
        auto t = files.read_button(e.id);
        if (!t)
            return {};
        t->Top = float(g.top());
        t->Left = float(g.left());
        t->Height = float(g.height());
        t->Width = float(g.width());
        return files.write_button(*t);
    }
    auto r = files.read_slider(e.id);
    if (!r)
        return {};
    r->Top = float(g.top());
    r->Left = float(g.left());
    r->Height = float(g.height());
    r->Width = float(g.width());
    return files.write_slider(*r);
}

WriteResult set_interlock(PanelFiles& files, const QList<qint32>& button_ids)
{
    // Built once, so each button of the group stores the same text, its own ID included.
    const QString list = interlock_list_text(button_ids).left(TASTE_Typ::kCommandWidth);
    WriteResult out;
    for (const qint32 id : button_ids) {
        auto t = files.read_button(id);
        if (!t)
            continue;
        t->Interlock = list;
        t->Mode = 2;
        // A failed write does not end the loop. The remaining buttons are still written and the
        // first failure is returned.
        keep_first(out, files.write_button(*t));
    }
    return out;
}

WriteResult dissolve_interlock(PanelFiles& files, const QList<qint32>& button_ids)
{
    WriteResult out;
    for (const qint32 id : button_ids) {
        auto t = files.read_button(id);
        if (!t)
            continue;
        t->Interlock.clear();
        // Undoes the Mode 2 of set_interlock, so release_latching no longer acts on these buttons.
        t->Mode = 1;
        keep_first(out, files.write_button(*t));
    }
    return out;
}

// The painter draws buttons of ZOrder 0 in its last pass, over the others, and those of 1 or more
// together with the sliders.
WriteResult set_button_z_order(PanelFiles& files, qint32 id, qint16 z)
{
    auto t = files.read_button(id);
    if (!t)
        return {};
    t->ZOrder = z;
    return files.write_button(*t);
}

// Top and Left stay, so the element grows or shrinks from its upper left corner. A slider's knob
// needs no write, as its size is worked out from the track when drawn.
WriteResult set_element_size(PanelFiles& files, const EditorElement& e, QSizeF twips)
{
    if (e.is_button()) {
        auto t = files.read_button(e.id);
        if (!t)
            return {};
        t->Height = float(twips.height());
        t->Width = float(twips.width());
        return files.write_button(*t);
    }
    auto r = files.read_slider(e.id);
    if (!r)
        return {};
    r->Height = float(twips.height());
    r->Width = float(twips.width());
    return files.write_slider(*r);
}

bool set_button_state(PanelFiles& files, qint32 id, qint16 state, TASTE_Typ* out)
{
    auto t = files.read_button(id); // fails for IDs outside the file
    if (!t)
        return false;
    t->State = state;
    if (!files.write_button(*t))
        return false;
    // Filled only after the write succeeded; on false the caller's record is untouched.
    if (out)
        *out = *t;
    return true;
}

bool set_slider_value(PanelFiles& files, qint32 id, qint16 value, REGLER_Typ* out)
{
    // Values run from 0 to 25, both included. 26 is refused before the file is read.
    if (value < 0 || value > 25)
        return false;
    auto g = files.read_slider(id);
    if (!g)
        return false;
    g->Value = value;
    if (!files.write_slider(*g))
        return false;
    if (out)
        *out = *g;
    return true;
}

bool release_latching(PanelFiles& files, qint32 id)
{
    auto t = files.read_button(id);
    // Mode 2 is what set_interlock writes. False can also mean that the record could not be read
    // or written.
    if (!t || t->Mode != 2)
        return false;
    t->State = 0;
    if (!files.write_button(*t))
        return false;
    return true;
}

// `state` matters for buttons only. A slider gives its track here and its knob through
// knob_picture_of.
QImage element_picture(const FolderIndex& folder, const EditorElement& e, int state)
{
    return load_project_picture(folder, e.is_button() ? button_picture(e.id, state) : track_picture(e.id));
}

QImage knob_picture_of(const FolderIndex& folder, qint32 id)
{
    return load_project_picture(folder, knob_picture(id));
}

} // namespace kvl
