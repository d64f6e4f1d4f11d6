// The panel exports on the four record files of a project folder: the folder as the exports read
// it, the size fields' ratios, the page files and the start page of the HTML export, the records
// of the scaled copy, and the page list and description of the print management. The ratios
// run from the size fields' rules and from extreme values.
#include "common/cp1252.h"
#include "common/text_utils.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "designer/export/export_numbers.h"
#include "designer/export/export_project.h"
#include "designer/export/html_pages.h"
#include "designer/export/print_layout.h"
#include "designer/export/scaled_copy.h"
#include "fuzz/fuzz_support.h"
#include <QDir>
#include <QXmlStreamReader>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// A ratio: one of the extremes, a raw double of the input, or the size fields' rule on a new size.
double ratio_of(Input& in, double source_size)
{
    static const double extremes[] = {1, 0.5, 2, 1.0 / 15, 15, 0, -1, 1e-9, 1e9, 1e-300, 1e300, DBL_MIN, DBL_MAX, 65535};
    const uint8_t kind = in.byte();
    if (kind < 128)
        return extremes[kind % std::size(extremes)];
    if (kind < 192) {
        double v = 0;
        const QByteArray raw = in.take(8).leftJustified(8, '\0');
        std::memcpy(&v, raw.constData(), 8);
        return std::isfinite(v) ? v : 1; // a size field gives a finite number
    }
    // The size fields: a typed size over the source size.
    return size_ratio(double(in.int16()) * (kind & 1 ? 1 : 1e6), source_size);
}

// Each line of an export file ends in CR LF.
void check_lines(const QByteArray& text)
{
    check(text.endsWith("\r\n"));
    for (qsizetype at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1))
        check(at > 0 && text[at - 1] == '\r');
}

// A page file is well-formed XML.
void check_xml(const QByteArray& file)
{
    QXmlStreamReader xml(from_cp1252(file));
    while (!xml.atEnd())
        xml.readNext();
    check(!xml.hasError());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t mode = in.byte();
    const QString folder = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("export"));
    static const bool made = QDir().mkpath(folder);
    check(made);
    fuzz::scratch_file(QStringLiteral("export/") + PanelFiles::kProjectFile, in.chunk());
    fuzz::scratch_file(QStringLiteral("export/") + PanelFiles::kPageFile, in.chunk());
    fuzz::scratch_file(QStringLiteral("export/") + PanelFiles::kButtonFile, in.chunk());
    // Pictures of the export: a page and a button picture, by name without case.
    fuzz::scratch_file(QStringLiteral("export/p_1.bmp"), (mode & 1) ? QByteArray("BM") : QByteArray());
    const QByteArray sliders = in.chunk();
    fuzz::scratch_file(QStringLiteral("export/") + PanelFiles::kSliderFile, sliders);

    const ExportProject project(folder);
    check(project.page_count() >= 0 && project.button_count() >= 0 && project.slider_count() >= 0);

    // The size fields.
    const QSize source = export_source_size(project, 800, 600);
    const double ratio_h = ratio_of(in, source.width());
    const double ratio_v = (mode & 2) ? ratio_h : ratio_of(in, source.height());
    derived_size(ratio_h, source.height());
    check(!ratio_text(ratio_h).isEmpty());

    // The HTML export: the start page and one file per page.
    IndexHtmValues index;
    index.name = from_cp1252(in.field());
    index.number = QString::number(project.project().DevNr);
    index.address = trim_blanks(project.project().ServerIP);
    index.port = QString::number(project.project().ServerPort);
    index.start_page = project.project().StartPage;
    index.start_command = project.project().StartCommand;
    check(index_htm_text(index).endsWith("</html>\r\n"));
    for (qint64 id = 1; id <= project.page_count(); ++id) {
        const auto page = project.page(id);
        check(page.has_value());
        check(page_file_name(*page).endsWith(QLatin1String(".xml")));
        const QByteArray file = page_xml(project, *page, {ratio_h, ratio_v});
        check_lines(file);
        fuzz::check_page_controls(file, project.button_count(), project.slider_count());
        if (mode & 4)
            check_xml(file);
    }

    // The scaled copy: every record keeps its size.
    ScaledCopySettings copy;
    copy.ratio_h = ratio_h;
    copy.ratio_v = ratio_v;
    copy.name = from_cp1252(in.field());
    copy.device_number = from_cp1252(in.field());
    copy.server_port = from_cp1252(in.field());
    copy.server_ip = QStringLiteral("10.0.0.1");
    copy.panel_ip = QStringLiteral("10.0.0.2");
    check(scaled_project(project.project(), copy).size() == PROJEKT_Typ::kSize);
    for (qint64 id = 1; id <= project.page_count(); ++id)
        check(scaled_page(project.page_bytes(id), ratio_h, ratio_v).size() == SEITE_Typ::kSize);
    for (qint64 id = 1; id <= project.button_count(); ++id)
        check(scaled_button(project.button_bytes(id), ratio_h, ratio_v).size() == TASTE_Typ::kSize);
    for (qint64 id = 1; id <= project.slider_count(); ++id)
        check(scaled_slider(project.slider_bytes(id), ratio_h, ratio_v).size() == REGLER_Typ::kSize);

    // The print management.
    const PrintPages pages = print_pages(project);
    check(pages.standard.size() + pages.popups.size() <= project.page_count());
    for (qsizetype i = 1; i < pages.popups.size(); ++i)
        check(pages.popups[i - 1].name.compare(pages.popups[i].name, Qt::CaseInsensitive) <= 0);
    const double ratio = page_ratio(500, 400, pages.max_width, pages.max_height);
    check(ratio >= 0);
    const QSizeF mm = printed_picture_mm(pages.max_width * ratio, pages.max_height * ratio, {210, 297}, {10, 10}, qint16(1 + (mode >> 3 & 1)));
    check(!(mm.width() < 0) && !(mm.height() < 0));
    AutoTextInput text;
    text.today = QDate(2024, 3, 10);
    text.project_name = index.name;
    text.project = project.project();
    if (!pages.standard.isEmpty()) {
        text.page_name = pages.standard.first().name;
        text.page = project.page(pages.standard.first().id);
    }
    for (const PrintPages::Entry& e : pages.popups)
        if (const auto p = project.page(e.id))
            text.popups.append(*p);
    check(auto_text(text).endsWith(QLatin1String("\r\n")));
    return 0;
}
