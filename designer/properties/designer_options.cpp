/*
 * Moves the designer's options between the program state, the fields of the options dialog and the
 * INI file. Initial_Options fills the fields from the state; Save_Options goes the other way,
 * setting each value in the state and then writing that same value to the file, so corrections
 * such as the smallest grid step reach both. The four folders are handled by number, with one
 * function giving the key and another the state's variable.
 */
#include "designer/properties/designer_options.h"

#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/element_painter.h"

#include <utility>

namespace kvl {

namespace {

const QString kOptions = QStringLiteral("RVP_OPTIONS");
const QString kPaths = QStringLiteral("PROG_SUB_PATH");

// Text that gives no 32-bit number counts as 0, unlike the device number in Save_Options, which
// keeps its old value in that case.
qint32 int32_of(const QString& field)
{
    return to_int32(Val(field)).value_or(0);
}

// Character i (0-based) of ED_ToolTipProtocol as a check box value.
bool tooltip_flag(const QString& protocol, int i)
{
    // With "10" the flag for the buttons is on and the one for the sliders off; a position past
    // the end counts as off.
    return Val(protocol.mid(i, 1)) == 1;
}

} // namespace

QString designer_folder_key(int folder)
{
    switch (folder) {
    case FolderProjects: return QStringLiteral("RVPProjects");
    case FolderReferences: return QStringLiteral("RVPtoKVLProjects");
    case FolderPictures: return QStringLiteral("RVPPictures");
    // Every number other than the first three means the temporary pictures folder, here and in
    // designer_folder, so no number is rejected.
    default: return QStringLiteral("RVPPictemp");
    }
}

const QString& designer_folder(const PandrelState& st, int folder)
{
    switch (folder) {
    case FolderProjects: return st.Pfad_Projects;
    case FolderReferences: return st.Pfad_Referenzprojekte;
    case FolderPictures: return st.Pfad_Bilder;
    default: return st.Pfad_Bilder_temp;
    }
}

QString& designer_folder(PandrelState& st, int folder)
{
    // as_const selects the const overload; without it this function would call itself endlessly.
    // Casting const away is allowed because the caller passed a state that may be changed.
    return const_cast<QString&>(designer_folder(std::as_const(st), folder));
}

DesignerOptionFields Initial_Options(const PandrelState& st)
{
    const Designer_Optionen& o = st.Optionen;
    DesignerOptionFields f;
    f.terminal_on_top = st.Fenster_Opt.TerminalOnTop != 0;
    f.dev_nr = QString::number(o.ED_DEV_Nr);
    f.dev_ip = trim_blanks(o.ED_DEV_IP);
    f.server_ip = trim_blanks(o.ED_SERV_IP);
    f.server_port = trim_blanks(o.ED_SERV_PORT);
    f.pixel_shift = QString::number(o.Raster_Pixel);
    f.page = {QString::number(o.ED_PageWidth), QString::number(o.ED_PageHeight), QString::number(o.ED_PageLeft),
              QString::number(o.ED_PageTop)};
    f.page_colour = stored_colour(o.ED_PageColor);
    f.id_tooltips = o.ED_ToolTips != 0;
    f.tooltip_buttons = tooltip_flag(o.ED_ToolTipProtocol, 0);
    f.tooltip_sliders = tooltip_flag(o.ED_ToolTipProtocol, 1);
    for (int i = 0; i < kDesignerFolders; ++i)
        f.folders[size_t(i)] = trim_blanks(designer_folder(st, i));
    return f;
}

// A failed write does not stop the run: its key is noted and the remaining options are still set
// and written. f.terminal_on_top is not read here, so changing that field alone has no effect on
// what is saved.
QStringList Save_Options(PandrelState& st, const DesignerOptionFields& f)
{
    QStringList failed;
    auto put = [&](const QString& section, const QString& key, const QString& value) {
        // INI_schreiben reports success by returning the text "ok"; any other answer counts as a
        // failure.
        if (INI_schreiben(st.INI_Datei, section, key, value) != QLatin1String("ok"))
            failed.append(key);
    };
    auto number = [](qint64 v) { return QString::number(v); };
    Designer_Optionen& o = st.Optionen;

    // 1. The terminal flag as the check box set it.
    put(kOptions, QStringLiteral("TerminalOnTop"), number(st.Fenster_Opt.TerminalOnTop));
    // 2. Defaults of new projects.
    o.ED_DEV_Nr = to_int16(Val(f.dev_nr)).value_or(o.ED_DEV_Nr);
    put(kOptions, QStringLiteral("ED_DEV_Nr"), number(o.ED_DEV_Nr));
    o.ED_DEV_IP = trim_blanks(f.dev_ip);
    put(kOptions, QStringLiteral("ED_DEV_IP"), o.ED_DEV_IP);
    o.ED_SERV_IP = trim_blanks(f.server_ip);
    put(kOptions, QStringLiteral("ED_SERV_IP"), o.ED_SERV_IP);
    o.ED_SERV_PORT = trim_blanks(f.server_port);
    put(kOptions, QStringLiteral("ED_SERV_PORT"), o.ED_SERV_PORT);
    // 3. Grid and keyboard step, at least 1.
    o.Raster_Pixel = int32_of(f.pixel_shift);
    // An entry of "0", "-5" or one too large for 32 bits ends up as 1, since the step must stay
    // above zero.
    if (o.Raster_Pixel <= 0)
        o.Raster_Pixel = 1;
    put(kOptions, QStringLiteral("ED_Pixelshift"), number(o.Raster_Pixel));
    // 4. Page defaults.
    o.ED_PageWidth = int32_of(f.page[0]);
    put(kOptions, QStringLiteral("ED_PageWidth"), number(o.ED_PageWidth));
    o.ED_PageHeight = int32_of(f.page[1]);
    put(kOptions, QStringLiteral("ED_PageHeight"), number(o.ED_PageHeight));
    o.ED_PageLeft = int32_of(f.page[2]);
    put(kOptions, QStringLiteral("ED_PageLeft"), number(o.ED_PageLeft));
    o.ED_PageTop = int32_of(f.page[3]);
    put(kOptions, QStringLiteral("ED_PageTop"), number(o.ED_PageTop));
    // 5. Page colour (the decimal colour number) and tool tips.
    o.ED_PageColor = float(vb_from_color(f.page_colour));
    // Written from the integer, not from the float just stored: a float holds every whole number
    // exactly only up to 16777216, and the file needs plain decimal digits.
    put(kOptions, QStringLiteral("ED_PageColor"), number(qint64(vb_from_color(f.page_colour))));
    o.ED_ToolTips = f.id_tooltips ? 1 : 0;
    put(kOptions, QStringLiteral("ED_ToolTips"), number(o.ED_ToolTips));
    // The order of the two characters must match the positions tooltip_flag() reads: buttons at 0,
    // sliders at 1.
    o.ED_ToolTipProtocol = QString(f.tooltip_buttons ? QLatin1Char('1') : QLatin1Char('0')) +
                           QString(f.tooltip_sliders ? QLatin1Char('1') : QLatin1Char('0'));
    put(kOptions, QStringLiteral("ED_ToolTipProtocol"), o.ED_ToolTipProtocol);
    // 6. Folders.
    for (int i = 0; i < kDesignerFolders; ++i) {
        // A reference into the state, so the assignment below changes the folder the program uses.
        // The state keeps the path as entered, without outer blanks, and only the file gets the
        // shortened form.
        QString& global = designer_folder(st, i);
        global = trim_blanks(f.folders[size_t(i)]);
        put(kPaths, designer_folder_key(i), app_path_collapse(global, trim_blanks(st.App_Pfad)));
    }
    return failed;
}

} // namespace kvl
