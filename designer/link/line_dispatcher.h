#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace kvl {

struct PandrelState;
class PanelActions;
class LinkQueue;

// The link socket's two ends as the answers name them (empty for a serial link).
struct LinkEndpoints {
    QString local_ip;
    quint16 local_port = 0;
    QString remote_ip;
    quint16 remote_port = 0;
};

// A deferred panel command waiting for the value of a controller variable.
struct VV_Auftrag {
    QString Code = QStringLiteral("   "); // "PA1", "PP1", "PP0", "BU1", "BU0", "LE1"; blanks = none
    qint16 Regler = 0;                    // the slider of "LE1"
    bool pending() const { return Code != QLatin1String("   "); }
};

// The designer as a device on the link (number 32500) and, while the send flag is on, as the
// simulated panel of the open project (its own number and 32100). Each received line is
// handled completely; answers and queries go out through the link queue.
class LineDispatcher {
public:
    static constexpr qint16 kDesignerDevice = 32500;
    static constexpr qint16 kAllPanels = 32100;
    static constexpr int kVariables = 512;

    LineDispatcher(PandrelState& st, PanelActions& panel, LinkQueue& out);

    // The windows it acts on (the simulation may take over from the page editor).
    void set_panel(PanelActions& panel) { panel_ = &panel; }
    void set_endpoints(std::function<LinkEndpoints()> endpoints) { endpoints_ = std::move(endpoints); }
    // Shows the notice that the simulation received the command to end the program.
    void set_progend_notice(std::function<void()> notice) { progend_notice_ = std::move(notice); }

    // One received line (blanks trimmed, normally still ending in its LF).
    void Empfangszeile_auswerten(const QByteArray& line);
    void Designer_Antwort_senden(const QByteArray& line);
    void Simulation_Kommando_ausfuehren(const QByteArray& line);

    // Entry v (1..512) of VV_Auftraege.
    const VV_Auftrag& VV_Auftraege(int v) const { return vv_[size_t(v)]; }

    // "MSG_[a](a:b)'<text>$2" CR LF, a and b read from the request; nullopt when one of them
    // does not fit 16 bits.
    static std::optional<QByteArray> wrap_answer(const QByteArray& request, const QByteArray& text);

private:
    bool send_answers(const QByteArray& request, std::initializer_list<QByteArray> texts);
    void panel_command(const QByteArray& c);
    void store_query(const QByteArray& c, int v, const char* code, qint16 slider = 0);
    bool simulation() const;
    LinkEndpoints endpoints() const;

    PandrelState& st_;
    PanelActions* panel_;
    LinkQueue& out_;
    std::function<LinkEndpoints()> endpoints_;
    std::function<void()> progend_notice_;
    std::array<VV_Auftrag, kVariables + 1> vv_{};
};

// The numeric value of up to `width` characters (-1: to the end) of `line` after the first
// `word` (from the line's start when the word is missing and `from_start`), rounded to a whole
// number; nullopt when it does not fit 16 bits.
std::optional<qint16> number_after(const QByteArray& line, const QByteArray& word, int width = -1,
                                   bool from_start = false);

} // namespace kvl
