/*
 * Evaluates received command lines and answers or executes them, either as the designer itself or
 * as the simulated panel. Empfangszeile_auswerten() picks the role from the target number and
 * SendFlag; replies go through send_answers() into the transmit queue. A command whose value sits
 * in a variable takes two passes: store_query() notes it in vv_ and sends a GETVAR, and the later
 * VAR=/VALUE= line turns the note into a plain command for panel_command(). That function acts on
 * the simulation or the editor windows, depending on simulation().
 */
#include "designer/link/line_dispatcher.h"

#include "common/cp1252.h"
#include "common/text_utils.h"
#include "designer/core/link_queue.h"
#include "designer/core/pandrel_state.h"
#include "designer/link/panel_actions.h"

namespace kvl {

namespace {

const QByteArray kDashes(30, '-');

QByteArray trim_blank_bytes(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.mid(b, e - b);
}

// Goes through Unicode so that umlauts are raised as well. The result can be longer than the
// input, since "ß" becomes "SS", so positions in one do not carry over to the other.
QByteArray upper(const QByteArray& s)
{
    return to_cp1252(from_cp1252(s).toUpper());
}

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

} // namespace

// Reads the number after the first occurrence of `word`, which must match in case. A missing word
// is no error: it gives 0, or the number at the start of the line with `from_start`. Only a value
// outside qint16 gives nullopt, so with a width of 5 the digits 40000 are refused. Callers testing
// for nullopt therefore do not learn whether the word was there.
std::optional<qint16> number_after(const QByteArray& line, const QByteArray& word, int width, bool from_start)
{
    const qsizetype at = line.indexOf(word);
    double v = 0;
    if (at >= 0)
        v = line_number(line, at + word.size(), width);
    else if (from_start)
        v = line_number(line, 0, width);
    if (v < -32768.0 || v > 32767.0)
        return std::nullopt;
    // The cast cuts a fraction towards zero.
    return qint16(v);
}

LineDispatcher::LineDispatcher(PandrelState& st, PanelActions& panel, LinkQueue& out)
    : st_(st), panel_(&panel), out_(out)
{
}

bool LineDispatcher::simulation() const
{
    return st_.EDIT_Modus.Action == 5;
}

// With no provider set, the answers are built from a default record.
LinkEndpoints LineDispatcher::endpoints() const
{
    return endpoints_ ? endpoints_() : LinkEndpoints{};
}

// Builds one reply line from the numbers in the request. With 7 read after "(" and 12 after the
// first ":", the text E becomes "MSG_[7](7:12)'E$2" and CR LF; the first number serves both as the
// target and inside the brackets.
std::optional<QByteArray> LineDispatcher::wrap_answer(const QByteArray& request, const QByteArray& text)
{
    const auto a = number_after(request, "(", 5);
    const auto b = number_after(request, ":", 5);
    if (!a || !b)
        return std::nullopt;
    return "MSG_[" + num(*a) + "](" + num(*a) + ':' + num(*b) + ")'" + text + "$2\r\n";
}

// All lines are built before any is queued, so a request with a number out of range gets no
// partial reply. They go out in one call, which DesignerLink accepts whole or refuses whole.
bool LineDispatcher::send_answers(const QByteArray& request, std::initializer_list<QByteArray> texts)
{
    QByteArray all;
    for (const QByteArray& t : texts) {
        const auto line = wrap_answer(request, t);
        if (!line)
            return false;
        all += *line;
    }
    return out_.TX_Puffer_schreiben(from_cp1252(all));
}

void LineDispatcher::Empfangszeile_auswerten(const QByteArray& line)
{
    // Handled before the target number is read, so a scan is answered whatever number it carries.
    // The LF is required, which is why callers may trim blanks but not the line end.
    if (trim_blank_bytes(line).startsWith("SCANSYS") && line.endsWith('\n')) {
        const qint16 n = simulation() ? st_.PROJEKT_Daten.DevNr : kDesignerDevice;
        send_answers(line, {"FIND_SYSTEM[" + num(n) + "]..IP=" + to_cp1252(trim_blanks(endpoints().local_ip)) +
                            "/ID=RVP-Designer"});
        return;
    }
    const auto t = number_after(line, "[", 5, true);
    if (!t)
        return;
    // With SendFlag 0 the designer answers for its own number only; with 1 the simulated panel
    // answers for the project's number and for kAllPanels.
    if (st_.EDIT_Modus.SendFlag == 0 && *t == kDesignerDevice)
        Designer_Antwort_senden(line);
    if (st_.EDIT_Modus.SendFlag == 1 && (*t == st_.PROJEKT_Daten.DevNr || *t == kAllPanels))
        Simulation_Kommando_ausfuehren(line);
    const QByteArray u = upper(line);
    // Answers to our GETVAR queries count for any target number and any SendFlag. A line already
    // executed by the test above comes in a second time here, but its vv_ entry is blank by then,
    // so the command runs once.
    if (u.contains("VAR=") && u.contains("VALUE="))
        Simulation_Kommando_ausfuehren(line);
}

// The words are matched on the upper-case copy, while the line as received goes to send_answers(),
// which takes the reply numbers from it. An unknown word gets no answer here, whereas the
// simulated panel replies "E".
void LineDispatcher::Designer_Antwort_senden(const QByteArray& line)
{
    const QByteArray u = upper(trim_blank_bytes(Zeile_Leerzeichen_entfernen(line)));
    const LinkEndpoints ep = endpoints();
    if (u.startsWith("SHOWSYSTEM")) {
        send_answers(line, {"  ", "SYSTEM-CONFIGURATION: (Windows)", kDashes, "DEVICE-NR=" + num(kDesignerDevice),
                            "DEVICE-ID=RVP-Designer",
                            "IP=" + to_cp1252(trim_blanks(ep.local_ip)) + ':' + num(ep.local_port),
                            "VERSION=" + to_cp1252(st_.Programm_Version)});
    } else if (u.startsWith("SHOWIPCONNECT")) {
        send_answers(line, {"  ", "IP-CONNECTION: ", "--- CLIENT -------------------",
                            "IP-CLIENT =" + to_cp1252(trim_blanks(ep.remote_ip)) + ':' + num(ep.remote_port)});
    } else if (u.startsWith("REBOOT")) {
        send_answers(line, {"[" + num(kDesignerDevice) + "].RVP-Designer.cannot.reboot"});
    } else if (u.startsWith("HALLO")) {
        send_answers(line, {"[" + num(kDesignerDevice) + "].HALLO.BACK.from.RVP-Designer"});
    }
}

// The order of the tests matters: information requests return first, then answers to queries, and
// what is left must begin with SEND_COMMAND or S_C or is answered with "E".
void LineDispatcher::Simulation_Kommando_ausfuehren(const QByteArray& line)
{
    const QByteArray s = Zeile_Leerzeichen_entfernen(line);
    const QByteArray u = upper(trim_blank_bytes(s));
    const LinkEndpoints ep = endpoints();
    const QByteArray dev = num(st_.PROJEKT_Daten.DevNr);

    if (u.startsWith("SHOWSYSTEM")) {
        send_answers(line, {"  ", "VIRTUAL-CONFIGURATION: (Windows)", kDashes, "DEVICE-NR=" + dev,
                            "DEVICE-ID=VIRTUAL-DEVICE",
                            "IP=" + to_cp1252(trim_blanks(ep.local_ip)) + ':' + num(ep.local_port),
                            "VERSION=" + to_cp1252(st_.Programm_Version)});
        return;
    }
    if (u.startsWith("SHOWIPCONNECT")) {
        send_answers(line, {"  ", "IP-CONNECTION: ", "--- CLIENT -------------------",
                            "IP-CLIENT =" + to_cp1252(trim_blanks(ep.remote_ip)) + ':' + num(ep.remote_port)});
        return;
    }
    // Does not return: the line is reported and then still evaluated as a command below. The test
    // uses `s`, so these words count only in capitals.
    if (s.contains("PROGEND") && (s.contains("SEND_COMMAND") || s.contains("S_C")) && progend_notice_)
        progend_notice_();
    if (u.startsWith("REBOOT")) {
        send_answers(line, {"[" + dev + "].Virtual-Device.cannot.reboot"});
        return;
    }
    if (u.startsWith("HALLO")) {
        send_answers(line, {"[" + dev + "].HALLO.BACK.from.RVP-Designer"});
        return;
    }

    QByteArray c;
    if (s.contains("VAR=") && s.contains("VALUE=")) {
        // The answer to one of our queries: carry out the command that waited for it.
        const auto value = number_after(s, "VALUE=");
        const auto v = number_after(s, "VAR=");
        if (!value || !v || *v < 1 || *v > kVariables)
            return;
        // The variable number is the index into vv_, hence the check for 1 to kVariables before
        // it.
        VV_Auftrag& a = vv_[size_t(*v)];
        const QByteArray x = num(*value);
        // The noted code chooses the command word. With PA1 noted for variable 12, an answer with
        // VAR=12 and VALUE=3 gives "PAGE=3~". For LE1 with slider 4 it is "LEVEL=4VAL=3~", which
        // needs no separator because panel_command() searches for each word.
        if (a.Code == QLatin1String("PA1"))
            c = "PAGE=" + x + '~';
        else if (a.Code == QLatin1String("PP1"))
            c = "PPON=" + x + '~';
        else if (a.Code == QLatin1String("PP0"))
            c = "PPOFF=" + x + '~';
        else if (a.Code == QLatin1String("BU1"))
            c = "BUTT_ON=" + x + '~';
        else if (a.Code == QLatin1String("BU0"))
            c = "BUTT_OFF=" + x + '~';
        else if (a.Code == QLatin1String("LE1"))
            c = "LEVEL=" + num(a.Regler) + "VAL=" + x + '~';
        else
            return;
        // Blanked after the command text is built, which still needs Regler, and before it is
        // carried out. A repeated answer for the same variable then finds no code and does
        // nothing.
        a = VV_Auftrag{};
        panel_command(c);
        return;
    }
    if (!u.startsWith("SEND_COMMAND") && !u.startsWith("S_C")) {
        send_answers(line, {"E"});
        return;
    }
    // From here on the upper-case copy is used, so the command words below match in any case.
    c = u;
    // These three are caught before panel_command(), which has no branch for them: "PAGE_VV=" does
    // not contain "PAGE=". The button and level queries have their own branches there.
    static const struct {
        const char* word;
        const char* code;
    } page_vv[] = {{"PAGE_VV=", "PA1"}, {"PPON_VV=", "PP1"}, {"PPOFF_VV=", "PP0"}};
    for (const auto& p : page_vv) {
        if (c.contains(p.word)) {
            if (const auto v = number_after(c, p.word))
                store_query(c, *v, p.code);
            return;
        }
    }
    panel_command(c);
}

// Each variable has one entry, so a newer query for the same variable replaces the one still
// waiting. With variable 12 and "DEV=5" in the command, "GETVAR[5]VAR=12~" is queued; without DEV=
// the device is 0.
void LineDispatcher::store_query(const QByteArray& c, int v, const char* code, qint16 slider)
{
    if (v < 1 || v > kVariables)
        return;
    QByteArray d = "0";
    if (c.contains("DEV=")) {
        const auto n = number_after(c, "DEV=");
        if (!n)
            return;
        d = num(*n);
    }
    vv_[size_t(v)].Code = QString::fromLatin1(code);
    vv_[size_t(v)].Regler = slider;
    out_.TX_Puffer_schreiben(QStringLiteral("GETVAR[") + QString::fromLatin1(d) + QStringLiteral("]VAR=") +
                             QString::number(v) + QLatin1Char('~'));
}

// The branches form one chain, so a line triggers only the first command word found in the order
// below, even if it holds several.
void LineDispatcher::panel_command(const QByteArray& c)
{
    const bool sim = simulation();
    auto open_page = [&](qint16 n, const char* kind) {
        // Pages count from 1, and the stored kind must match the command: PAGE= does not open a
        // page kept as "PP", nor PPON= one kept as "PA".
        if (n < 1 || !st_.Dateien.is_open() || n > st_.Dateien.Datei_Seiten().count())
            return;
        const auto page = st_.Dateien.read_page(n);
        if (!page || page->Kind != QLatin1String(kind))
            return;
        if (sim)
            panel_->Seite_Simulation_oeffnen(n);
        else
            panel_->Seite_im_Editor_oeffnen(n);
    };
    // PAGE= and PPON=: an open window of the page ends the search (raised when of `kind`).
    auto show = [&](const QByteArray& word, const char* kind, const char* other) {
        const auto n = number_after(c, word);
        if (!n)
            return;
        // Windows are known by kind and number. For PAGE=5 an open "PA5" is raised, while an open
        // "PP5" ends the command with nothing done; the page is opened only when neither is there.
        const QString mine = QString::fromLatin1(kind) + QString::number(*n);
        const QString theirs = QString::fromLatin1(other) + QString::number(*n);
        const QStringList windows = panel_->page_windows(sim);
        for (int i = 0; i < windows.size(); ++i) {
            if (windows[i] == mine) {
                panel_->raise_page_window(sim, i);
                return;
            }
            if (windows[i] == theirs)
                return;
        }
        open_page(*n, kind);
    };
    auto set_button = [&](qint16 id, qint16 state) {
        if (sim)
            panel_->Simulation_Taste_Status_setzen(id, state);
        else
            panel_->Editor_Taste_Status_setzen(id, state);
    };

    if (c.contains("PAGE=")) {
        show("PAGE=", "PA", "PP");
    } else if (c.contains("PPON=")) {
        show("PPON=", "PP", "PA");
    } else if (c.contains("PPOFF=")) {
        const auto n = number_after(c, "PPOFF=");
        if (!n)
            return;
        const QString key = QStringLiteral("PP") + QString::number(*n);
        const QStringList windows = panel_->page_windows(sim);
        // Searched from the end, so if the key occurs more than once, the last window in the list
        // is closed, and only that one.
        for (int i = int(windows.size()) - 1; i >= 0; --i) {
            if (windows[i] == key) {
                panel_->close_page_window(sim, i);
                return;
            }
        }
    } else if (c.contains("PPALLOFF")) {
        const QStringList windows = panel_->page_windows(sim);
        // Works downwards on a list fetched once: when closing a window moves the later ones up,
        // the smaller indices still to come stay right.
        for (int i = int(windows.size()) - 1; i >= 0; --i)
            if (windows[i].startsWith(QLatin1String("PP")))
                panel_->close_page_window(sim, i);
    } else if (c.contains("BUTT_ON_VV=")) {
        if (const auto v = number_after(c, "BUTT_ON_VV="))
            store_query(c, *v, "BU1");
    } else if (c.contains("BUTT_OFF_VV=")) {
        if (const auto v = number_after(c, "BUTT_OFF_VV="))
            store_query(c, *v, "BU0");
    } else if (c.contains("BUTT_ON=")) {
        if (const auto id = number_after(c, "BUTT_ON="))
            set_button(*id, 1);
    } else if (c.contains("BUTT_OFF=")) {
        if (const auto id = number_after(c, "BUTT_OFF="))
            set_button(*id, 0);
    } else if (c.contains("LEVEL=") && c.contains("VAL_VV=")) {
        const auto k = number_after(c, "LEVEL=");
        const auto v = number_after(c, "VAL_VV=");
        // A level for the slider named in st_.Regler_in_Bedienung is dropped before a query is
        // even sent.
        if (!k || !v || *k == st_.Regler_in_Bedienung)
            return;
        store_query(c, *v, "LE1", *k);
    } else if (c.contains("LEVEL=") && c.contains("VAL=")) {
        const auto k = number_after(c, "LEVEL=");
        const auto value = number_after(c, "VAL=");
        // Tested again for the direct value, because the answer to an LE1 query also arrives here,
        // and by then a different slider may be the one named.
        if (!k || !value || *k == st_.Regler_in_Bedienung)
            return;
        if (sim)
            panel_->Simulation_Regler_Wert_setzen(*k, *value);
        else
            panel_->Editor_Regler_Wert_setzen(*k, *value);
    }
}

} // namespace kvl
