/*
 * Builds the text of the exported start page and of the page files in memory; writing them to disk
 * is left to the caller. Both builders collect lines in a list, join them with CR LF and convert
 * the whole to CP1252 at the end. The start page is a fixed frame around a few applet parameters,
 * while a page file is put together from the page record and the button and slider records its
 * slots point to. Values pass through markup_value() or xml_value() on their way into an
 * attribute, so the quotes around them stay intact.
 */
#include "designer/export/html_pages.h"

#include "common/cp1252.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/export/export_numbers.h"

namespace kvl {

namespace {

const QString Q = QStringLiteral("\"");

// The leading blank lets calls be chained straight after a tag name: attr("NO", "3") adds a blank
// and then NO="3". Only the value is escaped, so the name must be a plain literal.
QString attr(const char* name, const QString& value)
{
    return QStringLiteral(" ") + QLatin1String(name) + QStringLiteral("=") + Q + xml_value(value) + Q;
}

// The name goes in unescaped, which suits the fixed names used below. The element is closed
// explicitly because the page files have to be well-formed XML.
QString param(const QString& name, const QString& value)
{
    return QStringLiteral("<param name=") + Q + name + Q + QStringLiteral(" value=") + Q + xml_value(value) + Q +
           QStringLiteral("></param>");
}

// The wide parameter takes the integer fields of the records whatever their width, without a cast
// at each call.
QString num(long long v)
{
    return QString::number(v);
}

// Trimming comes last, so blanks left at either end by the cleaning go as well.
QString safe_name(const QString& name)
{
    return trim_blanks(Dateiname_bereinigen(name));
}

// The test is for the source bitmap in the project folder, not for the converted PNG in the
// destination. Without a bitmap the attribute is still written, but with an empty value.
QString picture_or_empty(const ExportProject& p, const QString& bmp, const QString& png)
{
    return p.has_picture(bmp) ? png : QString();
}

} // namespace

QString markup_value(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // One pass over the input means that the ampersand of an inserted entity is not escaped again,
    // which chained replacements in the wrong order would do.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString xml_value(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // Markup is escaped first and the character references are added afterwards. The other way
    // round, the ampersand of a reference would itself be escaped and the reader would see its
    // text instead of the character.
    for (const QChar c : markup_value(value)) {
        const char16_t u = c.unicode();
        // The reference carries the decimal code, so a tab becomes number 9, LF 10 and CR 13.
        if (u == '\t' || u == '\n' || u == '\r')
            out += QStringLiteral("&#%1;").arg(int(u));
        else if (u >= 0x20 && u != 0xFFFE && u != 0xFFFF)
            out += c;
    }
    return out;
}

QByteArray index_htm_text(const IndexHtmValues& v)
{
    const QString b8(8, QLatin1Char(' ')), b11(11, QLatin1Char(' ')), b12(12, QLatin1Char(' ')),
        b15(15, QLatin1Char(' ')), b23(23, QLatin1Char(' '));
    // Uses markup_value() rather than xml_value(), so tabs and line breaks inside a value stay as
    // they are. There is no closing tag because param is an empty element in HTML 4.
    auto p = [&](const QString& name, const QString& value) {
        return b12 + QStringLiteral("<param name=") + Q + name + Q + QStringLiteral(" value=") + Q + markup_value(value) + Q +
               QStringLiteral(">");
    };
    // The order of the entries is the order of the lines in the file. The start page parameter
    // composes its file name itself: a start_page of 3 gives "PA3.xml", which has to agree with
    // what page_file_name() returns for a page of kind PA with ID 3. The port field is text, so it
    // goes through Val() and saturated_int32() and is written as a whole number.
    const QStringList lines = {
        QStringLiteral("<!DOCTYPE HTML PUBLIC ") + Q + QStringLiteral("-//W3C//DTD HTML 4.01 Strict//EN") + Q +
            QStringLiteral(" ") + Q + QStringLiteral("http://www.w3.org/TR/html4/strict.dtd") + Q + QStringLiteral(">"),
        QStringLiteral("<html>"),
        QStringLiteral(" <head>"),
        QStringLiteral(" <title>Brasko RVPtoJava</title>"),
        b8 + QStringLiteral("<script language=") + Q + QStringLiteral("javascript") + Q + QStringLiteral(">"),
        b12 + QStringLiteral("function closeWindow() {"),
        b15 + QStringLiteral("window.opener = '';"),
        b15 + QStringLiteral("window.close();"),
        b12 + QStringLiteral("}"),
        b11 + QStringLiteral("<!-- JavaScript function are invoked by the applet -->"),
        b12 + QStringLiteral("function removeLoader() {"),
        b15 + QStringLiteral("document.getElementById(") + Q + QStringLiteral("loader") + Q +
            QStringLiteral(").firstChild.data = ") + Q + QStringLiteral("Loading complete.") + Q + QStringLiteral(";"),
        b12 + QStringLiteral("}"),
        b12 + QStringLiteral("function minimizeBrowserWindow() {"),
        b15 + QStringLiteral("window.resizeTo(screen.width,450);"),
        b15 + QStringLiteral("window.moveTo(0,0);"),
        QString(16, QLatin1Char(' ')) + QStringLiteral("window.blur(); }"),
        QStringLiteral(" </script>"),
        QStringLiteral(" </head>"),
        QStringLiteral(" "),
        QStringLiteral("    <body bgcolor=") + Q + QStringLiteral("#CECECE") + Q + QStringLiteral(" onload=") + Q +
            QStringLiteral("showJavaChecker  (true);") + Q + QStringLiteral(">"),
        b8 + QStringLiteral("<br>"),
        b8 + QStringLiteral("<center>"),
        b8 + QStringLiteral("<img src=") + Q + QStringLiteral("powered.gif") + Q + QStringLiteral(">"),
        b8 + QStringLiteral("<h2><font id=") + Q + QStringLiteral("loader") + Q + QStringLiteral("color=") + Q +
            QStringLiteral("#000000") + Q + QStringLiteral(">Loading RVPToJava...</font></h2><br>"),
        b8 + QStringLiteral("<applet name=") + Q + QStringLiteral("KAVELO RVPtoJava   [Browser-applet]") + Q +
            QStringLiteral(" code=") + Q + QStringLiteral("kvl.com.applet.RVPStart.class") + Q + QStringLiteral(" archive=") +
            Q + QStringLiteral("RVPClass.jar") + Q + QStringLiteral(" Width=300 Height=300>"),
        p(QStringLiteral("KVL_Projectname"), Dateiname_bereinigen(trim_blanks(v.name))),
        p(QStringLiteral("KVL_DeviceNo"), trim_blanks(v.number)),
        p(QStringLiteral("KVL_ServerIP"), trim_blanks(v.address)),
        p(QStringLiteral("KVL_ServerPort"), QString::number(saturated_int32(Val(v.port)))),
        p(QStringLiteral("KVL_StartPage"), QStringLiteral("PA") + QString::number(v.start_page) + QStringLiteral(".xml")),
        p(QStringLiteral("KVL_StartCommand"), trim_blanks(v.start_command)),
        QString(14, QLatin1Char(' ')) + QStringLiteral("Valid Log-Level for parameter value:"),
        b23 + QStringLiteral("REGULAR - normal operating log"),
        b23 + QStringLiteral("FINE    - network log"),
        b23 + QStringLiteral("FINER   - protocol log"),
        b23 + QStringLiteral("FINEST  - gui log"),
        b23 + QStringLiteral("DEBUG   - debug messages"),
        b23 + QStringLiteral("where REGULAR is the lowest and DEBUG the highest log level"),
        QString(18, QLatin1Char(' ')) + QStringLiteral("<param name=") + Q + QStringLiteral("RVP_LogLevel") + Q +
            QStringLiteral(" value=") + Q + QStringLiteral("REGULAR") + Q + QStringLiteral(">"),
        b8 + QStringLiteral("</applet>"),
        b8 + QStringLiteral("</center>"),
        b8 + QStringLiteral("<!-- minimize the browser window if operation system is windows."),
        QString(13, QLatin1Char(' ')) + QStringLiteral("At other platforms the browser window will not gain the focus"),
        b12 + QStringLiteral("-->"),
        QString(9, QLatin1Char(' ')) + QStringLiteral("<script language=") + Q + QStringLiteral("javascript") + Q +
            QStringLiteral(">"),
        QString(10, QLatin1Char(' ')) + QStringLiteral("if (navigator.platform == ") + Q + QStringLiteral("Win32") + Q +
            QStringLiteral(") {"),
        QString(26, QLatin1Char(' ')) + QStringLiteral("minimizeBrowserWindow(); }"),
        QString(9, QLatin1Char(' ')) + QStringLiteral("</script>"),
        QStringLiteral("    </body>"),
        QStringLiteral("</html>"),
    };
    // join() puts CR LF only between the lines, so the last one gets its own here.
    return to_cp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString page_file_name(const SEITE_Typ& page)
{
    // The number comes from the ID field of the record, not from the position at which the export
    // loop read it.
    return page.Kind + QString::number(page.ID) + QStringLiteral(".xml");
}

QByteArray page_xml(const ExportProject& project, const SEITE_Typ& page, const XmlPageInput& in)
{
    const int t = kTwipsPerPixel;
    // Left and width scale with ratio_h, top and height with ratio_v, for the page and its
    // controls alike, so that both keep their places relative to each other.
    auto x = [&](float v) { return num(scaled_pixels_of(v, in.ratio_h, t)); };
    auto y = [&](float v) { return num(scaled_pixels_of(v, in.ratio_v, t)); };
    const QString id = QString::number(page.ID);
    QStringList lines;
    // The encoding named here must stay in step with the to_cp1252() call at the end, or a parser
    // would misread characters beyond ASCII.
    lines << QStringLiteral("<?xml version=") + Q + QStringLiteral("1.0") + Q + QStringLiteral(" encoding=") + Q +
                 QStringLiteral("windows-1252") + Q + QStringLiteral(" standalone=") + Q + QStringLiteral("yes") + Q +
                 QStringLiteral("?>");
    lines << QStringLiteral("<root>");
    // The page tag is built as a single line and stays open until the end of the function. For
    // style only a Display of -1 gives "1"; 0 and every other value give "0".
    lines << QStringLiteral("<page") + attr("ID", page.Kind) + attr("NO", id) + attr("name", safe_name(page.Name)) +
                 attr("top", y(page.Top)) + attr("left", x(page.Left)) + attr("width", x(page.Width)) +
                 attr("height", y(page.Height)) +
                 attr("picture", picture_or_empty(project, page_picture(page.ID), QStringLiteral("P") + id + QStringLiteral(".png"))) +
                 attr("bckgrd_color", Farbe_to_HTML(page.BackColor)) + attr("un_modal", num(page.Bound)) +
                 attr("pp_time", num(page.PopupTime)) + attr("style", page.Display == -1 ? QStringLiteral("1") : QStringLiteral("0")) +
                 QStringLiteral(">");
    lines << QStringLiteral(" ");
    // Control blocks follow the order of the slots in the page record; the stacking order travels
    // separately in the zorder attribute.
    for (const Element_Slot_Typ& slot : page.Slots) {
        if (!slot.used())
            continue;
        const QString eid = QString::number(slot.ID);
        // Opens a control block that the shared line at the end of the loop closes. The order is
        // top, left, width, height; as all four are floats, swapped arguments would compile
        // without a word.
        auto head = [&](float top, float left, float width, float height, qint16 z) {
            return QStringLiteral("<control") + attr("ID", slot.Kind) + attr("NO", eid) + attr("top", y(top)) +
                   attr("left", x(left)) + attr("width", x(width)) + attr("height", y(height)) + attr("zorder", num(z)) +
                   QStringLiteral(">");
        };
        // BU is the only kind tested for; a used slot of any other kind is looked up among the
        // sliders.
        if (slot.Kind == QLatin1String("BU")) {
            const auto b = project.button(slot.ID);
            // A slot may point to a record that cannot be read. Leaving before head() has been
            // added keeps an opened control without its closing tag out of the file.
            if (!b)
                continue;
            lines << head(b->Top, b->Left, b->Width, b->Height, b->ZOrder);
            lines << param(QStringLiteral("name"), safe_name(b->Name));
            lines << param(QStringLiteral("page_no_ref"), num(b->PageID));
            lines << param(QStringLiteral("enabled"), num(b->Mode));
            lines << param(QStringLiteral("state"), num(b->State));
            lines << param(QStringLiteral("lockings"), trim_blanks(b->Interlock));
            // State 0 supplies the picture for off and state 1 the one for on, so button 12 refers
            // to B0_12.png and B1_12.png. Each is tested on its own, and one may be empty while
            // the other is set.
            lines << param(QStringLiteral("pic_off"),
                           picture_or_empty(project, button_picture(slot.ID, 0), QStringLiteral("B0_") + eid + QStringLiteral(".png")));
            lines << param(QStringLiteral("pic_on"),
                           picture_or_empty(project, button_picture(slot.ID, 1), QStringLiteral("B1_") + eid + QStringLiteral(".png")));
            lines << param(QStringLiteral("command_0"), trim_blanks(b->Command[0]));
            lines << param(QStringLiteral("command_1"), trim_blanks(b->Command[1]));
        } else {
            const auto s = project.slider(slot.ID);
            // Skipped before the opening line for the same reason as a missing button.
            if (!s)
                continue;
            lines << head(s->Top, s->Left, s->Width, s->Height, s->ZOrder);
            lines << param(QStringLiteral("name"), safe_name(s->Name));
            lines << param(QStringLiteral("page_no_ref"), num(s->PageID));
            lines << param(QStringLiteral("mode"), s->Orientation);
            lines << param(QStringLiteral("enabled"), num(s->Active));
            lines << param(QStringLiteral("state"), num(s->Value));
            lines << param(QStringLiteral("jump_disabled"), num(s->JumpLock));
            lines << param(QStringLiteral("pic_base"),
                           picture_or_empty(project, track_picture(slot.ID), QStringLiteral("L0_") + eid + QStringLiteral(".png")));
            lines << param(QStringLiteral("pic_leveler"),
                           picture_or_empty(project, knob_picture(slot.ID), QStringLiteral("L1_") + eid + QStringLiteral(".png")));
            // A fixed text, the same for every slider; it does not depend on the record or on the
            // export ratios.
            lines << param(QStringLiteral("level_ratio"), QStringLiteral("6.1"));
            // Empty commands are written too, so each slider block carries the same number of
            // parameters, counted from command_0.
            for (int k = 0; k < REGLER_Typ::kValues; ++k)
                lines << param(QStringLiteral("command_") + QString::number(k), trim_blanks(s->Commands[size_t(k)]));
        }
        // Closes the block of either branch; both reach this line only after adding their opening
        // line.
        lines << QStringLiteral("</control>");
    }
    lines << QStringLiteral("</page>");
    lines << QStringLiteral("</root>");
    return to_cp1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

} // namespace kvl
