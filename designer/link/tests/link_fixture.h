/*
 * Stands in for what surrounds a DesignerLink, so a test can drive the link and compare what came
 * out. RecordingPanel and RecordingQueue turn calls into text lists in call order, and LinkFixture
 * builds a real link and collects its signals and received lines. A test fills the window lists
 * first, then acts, then reads the logs.
 */
#pragma once
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "designer/core/link_queue.h"
#include "designer/link/designer_link.h"
#include "designer/link/panel_actions.h"

namespace kvl::test {

// The panel actions as a log of calls ("open editor 3", "button sim 5=1", ...), with the page
// windows the test says are open.
class RecordingPanel : public PanelActions {
public:
    QStringList calls;
    QStringList editor_windows, simulation_windows;
    int countdown_ticks = 0;

    // Returns a copy, so a list the caller already holds does not shrink when close_page_window
    // removes an entry.
    QStringList page_windows(bool sim) const override { return sim ? simulation_windows : editor_windows; }
    void raise_page_window(bool sim, int i) override { calls << QStringLiteral("raise %1 %2").arg(family(sim)).arg(i); }
    void close_page_window(bool sim, int i) override
    {
        // The name is read before the removal: with simulation windows A and B, closing 0 logs
        // "close sim A" and leaves B as the new 0.
        calls << QStringLiteral("close %1 %2").arg(family(sim), page_windows(sim).value(i));
        // Only the simulation list shrinks; a closed editor window stays listed. removeAt needs a
        // valid index, while value above gives an empty name for a bad one.
        if (sim)
            simulation_windows.removeAt(i);
    }
    void Seite_Simulation_oeffnen(qint32 p) override { calls << QStringLiteral("open sim %1").arg(p); }
    void Simulation_Taste_Status_setzen(qint32 id, qint16 s) override
    {
        calls << QStringLiteral("button sim %1=%2").arg(id).arg(s);
    }
    void Simulation_Regler_Wert_setzen(qint32 id, qint16 v) override
    {
        calls << QStringLiteral("slider sim %1=%2").arg(id).arg(v);
    }
    void Seite_im_Editor_oeffnen(qint32 p) override { calls << QStringLiteral("open editor %1").arg(p); }
    void Editor_Taste_Status_setzen(qint32 id, qint16 s) override
    {
        calls << QStringLiteral("button editor %1=%2").arg(id).arg(s);
    }
    void Editor_Regler_Wert_setzen(qint32 id, qint16 v) override
    {
        calls << QStringLiteral("slider editor %1=%2").arg(id).arg(v);
    }
    // Counted apart, so ticks do not appear among the expected calls.
    void popup_countdown_tick() override { ++countdown_ticks; }

private:
    static QString family(bool sim) { return sim ? QStringLiteral("sim") : QStringLiteral("editor"); }
};

// What went into the link queue.
class RecordingQueue : public LinkQueue {
public:
    QStringList texts;
    // Reports success for every text and keeps it only in texts, empty ones and duplicates
    // included.
    bool TX_Puffer_schreiben(const QString& text) override
    {
        texts << text;
        return true;
    }
};

// A designer link on a TCP or serial peer; timers off (the tests tick), messages and dialog
// requests recorded.
struct LinkFixture {
    // Declared before link, so the folder is removed only after the link is destroyed.
    QTemporaryDir dir;
    QString ini;
    Schnittstellen_Parameter params;
    std::unique_ptr<DesignerLink> link;
    QStringList messages;
    int dialog_requests = 0;
    QList<QByteArray> dispatched;

    LinkFixture()
    {
        ini = dir.filePath(QStringLiteral("KVL_Studio.INI"));
        params.Comport = QStringLiteral("1");
        // The trailing blanks belong to the value, padding it to six characters.
        params.Baud = QStringLiteral("9600  ");
        params.DataBit = QStringLiteral("8");
        params.StopBit = QStringLiteral("1  ");
        params.Parity = QStringLiteral("N");
        params.Selektion = 2;
        params.IP_Addr = QStringLiteral("127.0.0.1");
        link = std::make_unique<DesignerLink>(params, ini);
        link->set_timers_running(false);
        // The lambdas hold this, so the fixture must stay at its address while the link lives.
        QObject::connect(link.get(), &DesignerLink::message_requested,
                         [this](const QString& t, const QString&, bool) { messages << t; });
        QObject::connect(link.get(), &DesignerLink::connection_dialog_requested, [this] { ++dialog_requests; });
        link->set_line_handler([this](const QByteArray& l) { dispatched << l; });
    }
};

} // namespace kvl::test
