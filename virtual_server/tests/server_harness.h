#pragma once
#include "common/records.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include "testing/test_support.h"
#include "virtual_server/command_interpreter.h"
#include <QDir>
#include <QPair>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kvl::test {

// Wall clock Sunday 10 March 2024, 9:05; the monotonic clock moves only when a test moves it.
struct FakeClock : ServerClock {
    QDateTime wall{QDate(2024, 3, 10), QTime(9, 5)};
    qint64 ms = 0;
    QDateTime now() const override { return wall; }
    qint64 monotonic_ms() const override { return ms; }
};

// English weekday names whatever the machine's locale; dates as the system locale reads d.m.yyyy.
struct FakeLocale : SystemServerLocale {
    QString weekday_name(int day) const override
    {
        static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        return QString::fromLatin1(names[day - 1]);
    }
};

struct TestSystem {
    int device;
    QString name;
    bool deleted = false;
};

// Writes a studio project file with the given systems; returns its path.
inline QString write_project(const QString& folder, const QList<TestSystem>& systems,
                             const QString& name = QStringLiteral("Demo House"), const QString& tag = QStringLiteral("KVL_"),
                             const QString& file = QStringLiteral("demo.KVL"))
{
    QList<QByteArray> records;
    PROJEKT_Kopfsatz head;
    head.Name = name;
    head.Kennung = tag;
    records.append(head.write());
    for (const TestSystem& t : systems) {
        SYS_Datensatz s;
        s.Name = t.name;
        s.DevNr = qint16(t.device);
        s.Geloescht = t.deleted ? 1 : 0;
        records.append(s.write());
    }
    const QString path = QDir(folder).filePath(file);
    EXPECT_TRUE(write_records_file(path, SYS_Datensatz::kSize, records));
    return path;
}

inline void write_macro(const QString& path, const QString& name, const QStringList& rows,
                        const QString& tag = QStringLiteral("MAC_"))
{
    MAC_Header h;
    h.Name = name;
    h.Kennung = tag;
    std::vector<MAC_Zeile> zeilen;
    for (const QString& r : rows)
        zeilen.push_back(MAC_Zeile::make(QStringLiteral("row"), r));
    ASSERT_TRUE(write_macro_file(path, h, zeilen));
}

// The interpreter with fake sources, a temporary project folder and collected output.
class ServerHarness {
public:
    FakeClock clock;
    FakeLocale locale;
    VServerState state;
    CommandInterpreter interp{state, clock, locale};
    QTemporaryDir dir;
    QList<QByteArray> replies;
    QList<QPair<QByteArray, int>> protocol;

    ServerHarness()
    {
        interp.set_reply_sink([this](const QByteArray& r) { replies.append(r); });
        interp.set_protocol_sink([this](const QByteArray& t, int f) { protocol.append({t, f}); });
        state.connection = {QStringLiteral("192.168.1.5"), 8010, QStringLiteral("192.168.1.9"), 50123};
        state.Server_Version = QStringLiteral("1.2.3");
    }

    // Systems 12 "Living room", 20 "Kitchen" (and 7 deleted between them).
    bool load_default()
    {
        return load({{12, QStringLiteral("Living room")}, {7, QStringLiteral("Old"), true}, {20, QStringLiteral("Kitchen")}});
    }
    bool load(const QList<TestSystem>& systems)
    {
        const QString path = write_project(dir.path(), systems);
        state.Server_Projekt_Datei = path;
        state.Server_Projekt_Pfad = dir.path();
        return interp.Server_Projekt_laden(path);
    }

    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // A line as the receiver hands it on: a final "~" becomes CR LF.
    static QByteArray framed(const QByteArray& line)
    {
        return line.endsWith('~') ? line.chopped(1) + "\r\n" : line;
    }
    // One received line; returns the replies it produced.
    QList<QByteArray> send(const QByteArray& line)
    {
        replies.clear();
        protocol.clear();
        interp.Server_Empfangszeile_auswerten(framed(line));
        return replies;
    }
    QByteArray send1(const QByteArray& line)
    {
        const QList<QByteArray> r = send(line);
        return r.size() == 1 ? r.first() : QByteArray("<" + QByteArray::number(r.size()) + " replies>");
    }
    QList<QByteArray> protocol_texts() const
    {
        QList<QByteArray> out;
        for (const auto& p : protocol)
            out.append(p.first);
        return out;
    }
    // n ticks of 100 ms each.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.ms += 100;
            interp.tick();
        }
    }
    // Runs every queued line (one per receive tick); returns the replies.
    QList<QByteArray> drain()
    {
        replies.clear();
        while (interp.process_next_line()) {
        }
        return replies;
    }
    qint32 var(int device, int n) const
    {
        return state.Server_Variablen[size_t(state.Zustandsindex(device))][size_t(n)];
    }
    void set_var(int device, int n, qint32 v)
    {
        state.Server_Variablen[size_t(state.Zustandsindex(device))][size_t(n)] = v;
    }
    Server_Uhr& uhr(int device) { return state.Server_Uhren[size_t(state.Zustandsindex(device))]; }
    Server_Timer& timer(int device) { return state.Server_Timerliste[size_t(state.Zustandsindex(device))]; }
};

} // namespace kvl::test
