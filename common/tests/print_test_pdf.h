#pragma once
// Reading PDF print-outs back in tests (poppler-utils).
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QList>
#include <QSizeF>

#include "common/settings_records.h"

namespace kvl::test {

inline QString run_tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Print settings that write into the PDF `file`: orientation 1 portrait, 2 landscape; margins
// in millimetres.
inline Druck_Einstellungen pdf_print_settings(const QString& file, qint16 orientation = 1, qint16 top = 10,
                                              qint16 left = 10)
{
    Druck_Einstellungen e;
    e.Drucker = 0;
    e.Ausrichtung = orientation;
    e.Rand_oben = top;
    e.Rand_links = left;
    e.Pdf_Datei = file;
    return e;
}

// Page 1 of the PDF rendered at `dpi` (25.4 gives a pixel per millimetre); null when it fails.
inline QImage pdf_page_image(const QString& pdf, const QString& dpi)
{
    const QString png = pdf + QStringLiteral(".page");
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), dpi, QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, png});
    return QImage(png + QStringLiteral(".png"));
}

// The text of the PDF laid out as on paper; pages are separated by form feeds.
inline QString pdf_text(const QString& pdf)
{
    return run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

inline QStringList pdf_pages(const QString& pdf)
{
    QStringList pages = pdf_text(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Page size in points of page 1 (width, height); (0, 0) when unreadable.
inline QSizeF pdf_page_size(const QString& pdf)
{
    const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression re(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto m = re.match(info);
    if (!m.hasMatch())
        return {};
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

inline int pdf_page_count(const QString& pdf)
{
    const QString info = run_tool(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Number of pictures drawn in the PDF.
inline int pdf_image_count(const QString& pdf)
{
    const QStringList lines = run_tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return qMax(0, int(lines.size()) - 2); // two header lines
}

// One word of the PDF with its box in millimetres from the page's top-left corner.
struct PdfWord {
    int page = 0;
    QString text;
    double x = 0, y = 0, x2 = 0, y2 = 0;
};

inline QList<PdfWord> pdf_words(const QString& pdf)
{
    const QString html = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<PdfWord> out;
    int page = 0;
    static const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(html);
    const double k = 25.4 / 72.0;
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        PdfWord w;
        w.page = page;
        w.x = m.captured(1).toDouble() * k;
        w.y = m.captured(2).toDouble() * k;
        w.x2 = m.captured(3).toDouble() * k;
        w.y2 = m.captured(4).toDouble() * k;
        w.text = m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        out << w;
    }
    return out;
}

inline const PdfWord* find_word(const QList<PdfWord>& words, const QString& text, int page = 0)
{
    for (const PdfWord& w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return &w;
    return nullptr;
}

} // namespace kvl::test
