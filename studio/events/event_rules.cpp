/*
 * Holds the rules behind the macro and e-mail editors as functions on strings and editor data,
 * without touching any file. Text passes through the line-break conversions between box and file,
 * and a command line is normalised before it enters the grid. The two check functions run before a
 * save, stop at the first failure and trim the fields they pass in the caller's data. The caption
 * functions then decide from the shown path how a library save proceeds and which name is offered.
 */
#include "studio/events/event_rules.h"

#include "common/text_utils.h"
#include "common/vb_number.h"

#include <QDir>
#include <algorithm>

namespace kvl {

QString to_crlf(const QString& editor_text)
{
    // Going through LF first keeps existing CR LF pairs from being doubled: "a\r\nb" becomes
    // "a\nb" and then "a\r\nb" again.
    QString t = to_lf(editor_text);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString to_lf(const QString& file_text)
{
    QString t = file_text;
    // The pairs must go before the single CRs, otherwise each CR LF would turn into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

int crlf_length(const QString& editor_text)
{
    return int(to_crlf(editor_text).size());
}

std::optional<QString> macro_take_over_line(const QString& box)
{
    QString line = trim_blanks(box);
    // Character by character: the line keeps its length ("ß" stays one character).
    for (QChar& c : line)
        c = c.toUpper();
    if (!line.endsWith(QLatin1Char('~')))
        line += QLatin1Char('~');
    // The limit counts the appended "~": 229 characters without it just fit, 230 do not. Nothing
    // is cut, so the caller can keep the box as typed.
    if (line.size() > MAC_Zeile::kSyntaxWidth)
        return std::nullopt;
    return line;
}

int move_macro_row(MacroRows& rows, int row, int delta)
{
    // Rows count from 1 and the array from 0, so both ends are checked before the swap. Row 1 with
    // delta -1 has target 0 and stays 1.
    const int target = row + delta;
    if (row < 1 || row > kMacroGridRows || target < 1 || target > kMacroGridRows)
        return row;
    std::swap(rows[size_t(row - 1)], rows[size_t(target - 1)]);
    return target;
}

// Fields are trimmed one after another, so a failure leaves the earlier ones trimmed and the later
// ones as typed.
MacroCheck MAC_Daten_pruefen(MacroEditorData& d)
{
    if (trim_blanks(d.name).isEmpty())
        return {461, QStringLiteral("Bezeichnung bzw. Name des Makro's fehlt !"), MacroField::Name};
    d.name = trim_blanks(d.name);
    if (d.default_checked && Val(d.default_nr) < 1)
        return {462, QStringLiteral("Vorgabe Makronummer fehlt oder 0 !"), MacroField::DefaultNr};
    d.default_nr = trim_blanks(d.default_nr);
    // Only the syntax counts; a row with nothing but a description does not make the table filled.
    const bool any = std::any_of(d.rows.begin(), d.rows.end(),
                                 [](const MacroRow& r) { return !trim_blanks(r.syntax).isEmpty(); });
    if (!any)
        return {463, QStringLiteral("Tabelle: Kommando-Syntaxdaten fehlen !"), MacroField::Kommandobez};
    return {};
}

namespace {

bool address_ok(const QString& s)
{
    const QString t = trim_blanks(s);
    // A plausibility test only: "a@b" passes with three characters, "a@" fails.
    return t.contains(QLatin1Char('@')) && t.size() > 2;
}

} // namespace

EmailCheck EML_Daten_pruefen(EmailFileContent& d)
{
    if (trim_blanks(d.name).isEmpty())
        return {433, QStringLiteral("Bezeichnung bzw. Name der E-Mail fehlt !"), EmailField::Name};
    d.name = trim_blanks(d.name);
    if (!address_ok(d.sender))
        return {434, QStringLiteral("Quell-Adresse nicht korrekt !"), EmailField::MailFrom};
    d.sender = trim_blanks(d.sender);
    if (!address_ok(d.recipient))
        return {435, QStringLiteral("Ziel-Adresse nicht korrekt !"), EmailField::RcptTo};
    d.recipient = trim_blanks(d.recipient);
    if (trim_blanks(d.server).size() <= 1)
        return {436, QStringLiteral("SMTP-Server Eingabe nicht korrekt !"), EmailField::SmtpServer};
    d.server = trim_blanks(d.server);
    // Without login the user name and password are not looked at. With login they must not be
    // blank, but they stay as typed, unlike the fields above.
    if (!d.login)
        return {};
    if (trim_blanks(d.user).isEmpty())
        return {437, QStringLiteral("Benutzername für SMTP-Anmeldung fehlt !"), EmailField::Username};
    if (trim_blanks(d.password).isEmpty())
        return {438, QStringLiteral("Passwort für SMTP-Anmeldung fehlt !"), EmailField::Password};
    return {};
}

bool path_in_folder(const QString& path, const QString& folder)
{
    const QString f = trim_blanks(folder);
    if (f.isEmpty())
        return false;
    // cleanPath resolves ".." in the text alone, so "/p/Demo/../x.mac" becomes "/p/x.mac" and is
    // outside "/p/Demo". The comparison respects case, and the added slash means the folder itself
    // does not count as inside.
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(trim_blanks(path)));
    QString base = QDir::cleanPath(QDir::fromNativeSeparators(f));
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return p.startsWith(base);
}

LibrarySave library_save_route(const QString& caption, const QString& project_folder, const QString& extension)
{
    const QString c = trim_blanks(caption);
    // The folder test comes before the extension test, so a project file leads to a new library
    // version even when its extension matches.
    if (c == kNoFileCaption || path_in_folder(c, project_folder))
        return LibrarySave::NewVersion;
    return c.toUpper().endsWith(extension.toUpper()) ? LibrarySave::AskOverwrite : LibrarySave::Nothing;
}

QString save_as_preset(const QString& caption, const QString& name, const QString& extension)
{
    const QString c = trim_blanks(caption);
    // A project file's caption is offered unchanged too. For new data named "Licht" with extension
    // "mac" the offer is "Licht.MAC".
    if (c != kNoFileCaption && c.toUpper().endsWith(extension.toUpper()))
        return c;
    return trim_blanks(name) + QLatin1Char('.') + extension.toUpper();
}

} // namespace kvl
