// A panel project's element files as the designer's pages use them: the project tree, the
// dialogs' page lists, the page painter (background and popup previews) and the editor's
// write-backs of geometry, states, values, interlocks and z-order. Pictures are left out here
// (project_pictures has them); every picture the painter makes stays within the largest page.
#include "designer/core/element_operations.h"
#include "designer/core/element_painter.h"
#include "designer/core/panel_files.h"
#include "designer/core/project_tree.h"
#include "designer/properties/page_properties.h"
#include "fuzz/fuzz_support.h"
#include <QDir>
#include <QSet>
#include <cmath>
#include <cstring>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// Pictures of more pixels are painted only as previews at a small scale: a run stays short, and
// a picture under the allocator's large-block size (128 KiB) needs no fresh pages each run.
constexpr qint64 kPaintedPixels = 30'000;

qint64 area(const QSize& s)
{
    return qint64(s.width()) * s.height();
}

bool held(double v, bool size)
{
    return std::isfinite(v) && v <= kMaxGeometryTwips && v >= (size ? 0 : -kMaxGeometryTwips);
}

bool held(const QRectF& r)
{
    return held(r.left(), false) && held(r.top(), false) && held(r.width(), true) && held(r.height(), true);
}

bool bounded(const QImage& img)
{
    return img.width() <= kMaxGeometryPixels && img.height() <= kMaxGeometryPixels;
}

// A float of the input (any bit pattern).
float raw_float(Input& in)
{
    float v = 0;
    const QByteArray b = in.take(4).leftJustified(4, '\0');
    std::memcpy(&v, b.constData(), 4);
    return v;
}

void check_tree(PanelFiles& files)
{
    // A key met twice (an element in two slots, two pages of one ID) is skipped by the view.
    QSet<QString> keys;
    for (const TreeNode& n : Projekt_Uebersicht_aufbauen(files)) {
        check(!n.key.isEmpty());
        check(n.parent.isEmpty() || keys.contains(n.parent)); // a parent comes before its children
        keys.insert(n.key);
    }
}

void check_lists(PanelFiles& files)
{
    const qint64 count = files.Datei_Seiten().count();
    for (const char* kind : {"PA", "PP"}) {
        qint32 last = 0;
        for (const PageEntry& e : page_entries(files, QString::fromLatin1(kind))) {
            check(e.id > last && e.id <= count);
            last = e.id;
        }
    }
}

void paint(PanelFiles& files, const ElementPainter& painter, qint64 id, Input& in)
{
    const auto page = files.read_page(id);
    if (!page)
        return;
    check(held(page->Top, false) && held(page->Left, false) && held(page->Height, true) && held(page->Width, true));
    const QSize px = scaled_pixels(0, 0, page->Width, page->Height, 1.0).size();
    check(px.width() >= 0 && px.height() >= 0 && px.width() <= kMaxGeometryPixels && px.height() <= kMaxGeometryPixels);
    if (area(px) <= kPaintedPixels) {
        const QImage background = painter.background_picture(*page);
        check(background.size() == px.expandedTo(QSize(1, 1)));
    }
    // A popup preview at 1/1 .. 1/64 on the canvas of its widget, or of the page's own size.
    const double scale = 1.0 / (1 + (in.byte() & 63));
    const QSize canvas(in.int16() & 0x03FF, in.byte());
    const QSize own = scaled_pixels(0, 0, page->Width, page->Height, scale).size();
    if (area(canvas.isEmpty() ? own : canvas) <= kPaintedPixels)
        check(bounded(painter.popup_picture(*page, scale, canvas)));
}

void write_backs(PanelFiles& files, Input& in)
{
    const qint32 id = 1 + in.byte() % 4;
    switch (in.byte() % 7) {
    case 0: {
        const qint16 state = qint16(in.int16());
        if (set_button_state(files, id, state))
            check(files.read_button(id)->State == state);
        break;
    }
    case 1: {
        const qint16 value = qint16(in.int16());
        if (set_slider_value(files, id, value))
            check(files.read_slider(id)->Value == value);
        break;
    }
    case 2:
    case 3: {
        EditorElement e;
        e.kind = in.byte() & 1 ? ElementKind::Button : ElementKind::HorizontalSlider;
        e.id = id;
        const float l = raw_float(in), t = raw_float(in), w = raw_float(in), h = raw_float(in);
        e.geometry = QRectF(l, t, w, h);
        const WriteResult r = in.byte() & 1 ? save_geometry(files, e) : set_element_size(files, e, QSizeF(w, h));
        if (r.ok()) {
            if (e.is_button()) {
                if (const auto b = files.read_button(id))
                    check(held(QRectF(b->Left, b->Top, b->Width, b->Height)));
            } else if (const auto s = files.read_slider(id)) {
                check(held(QRectF(s->Left, s->Top, s->Width, s->Height)));
            }
        }
        break;
    }
    case 4: {
        QList<qint32> ids;
        for (int n = in.byte() % 5; n > 0; --n)
            ids.append(qint32(in.int16()));
        if (in.byte() & 1) {
            if (set_interlock(files, ids).ok())
                for (const qint32 b : ids)
                    if (const auto t = files.read_button(b))
                        check(t->Mode == 2);
        } else {
            (void)dissolve_interlock(files, ids);
        }
        break;
    }
    case 5:
        (void)set_button_z_order(files, id, qint16(in.byte() & 1));
        (void)release_latching(files, id);
        break;
    case 6: {
        EditorElement e;
        e.kind = ElementKind::VerticalSlider;
        e.id = id;
        element_deleted(files, e);
        const int n = page_element_count(files, id);
        check(n >= 0 && n <= SEITE_Typ::kSlots);
        page_full(files, id);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t mode = in.byte(); // bit 0: paint page 1 + (mode >> 1) % 3 (painting is slow)
    const QString folder = fuzz::fresh_folder(QStringLiteral("pages"));
    fuzz::scratch_file(QStringLiteral("pages/") + PanelFiles::kPageFile, in.chunk());
    fuzz::scratch_file(QStringLiteral("pages/") + PanelFiles::kButtonFile, in.chunk());
    fuzz::scratch_file(QStringLiteral("pages/") + PanelFiles::kSliderFile, in.chunk());
    PanelFiles files;
    check(files.open(folder).ok());
    const ElementPainter painter(files, folder);

    check_tree(files);
    check_lists(files);
    if (mode & 1)
        paint(files, painter, 1 + (mode >> 1) % 3, in);
    while (!in.empty())
        write_backs(files, in);
    // What the write-backs left reads as a project again.
    check_tree(files);
    check_lists(files);
    return 0;
}
