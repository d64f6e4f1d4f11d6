/*
 * Carries the project record into the dialog's texts and flags and back. project_fields reads a
 * record, and take_project_fields writes the same members into the record it is given, so the
 * record's other members keep their values.
 */
#include "designer/properties/project_properties.h"

#include "common/text_utils.h"
#include "common/vb_number.h"

#include <cmath>

namespace kvl {

namespace {

QString whole(float v)
{
    // Cuts towards zero: 799.9 shows as 799.
    return QString::number(qint64(std::trunc(double(v))));
}

qint16 int16_of(const QString& field, qint16 current)
{
    // A value to_int16 does not accept leaves the current one in place.
    return to_int16(Val(field)).value_or(current);
}

} // namespace

ProjectFields project_fields(const PROJEKT_Typ& p)
{
    ProjectFields f;
    f.name = trim_blanks(p.Name);
    f.dev_nr = QString::number(p.DevNr);
    f.panel_ip = trim_blanks(p.PanelIP);
    f.server_ip = trim_blanks(p.ServerIP);
    f.server_port = QString::number(p.ServerPort);
    // A page of 0 or less counts as none selected, and taking the fields back then leaves
    // StartPage alone.
    if (p.StartPage > 0)
        f.start_page = p.StartPage;
    f.start_command = trim_blanks(p.StartCommand);
    f.reset_all = trim_blanks(p.ResetAll) == QLatin1String("JA");
    f.touch_style = p.DefaultStyle == -1;
    f.width = whole(p.PageWidth);
    f.height = whole(p.PageHeight);
    f.left = whole(p.PageLeft);
    f.top = whole(p.PageTop);
    f.mouse_visible = p.MouseVisible == -1;
    return f;
}

void take_project_fields(PROJEKT_Typ& p, const ProjectFields& f)
{
    p.Name = trim_blanks(f.name);
    p.DevNr = int16_of(f.dev_nr, p.DevNr);
    p.PanelIP = trim_blanks(f.panel_ip);
    p.ServerIP = trim_blanks(f.server_ip);
    p.ServerPort = int16_of(f.server_port, p.ServerPort);
    if (f.start_page)
        p.StartPage = *f.start_page;
    p.StartCommand = trim_blanks(f.start_command);
    // The two blanks are trimmed away on reading, so they come back as false.
    p.ResetAll = f.reset_all ? QStringLiteral("JA") : QStringLiteral("  ");
    p.DefaultStyle = f.touch_style ? -1 : 0;
    p.PageWidth = float(Val(f.width));
    p.PageHeight = float(Val(f.height));
    p.PageLeft = float(Val(f.left));
    p.PageTop = float(Val(f.top));
    p.MouseVisible = f.mouse_visible ? -1 : 0;
}

QString start_command_left(const QString& text)
{
    const QString t = trim_blanks(text);
    if (t.isEmpty() || t.endsWith(QLatin1Char('~')))
        return text;
    // Trimmed only when the "~" is added: " a " becomes "a~".
    return t + QLatin1Char('~');
}

} // namespace kvl
