#pragma once
// Fixture projects for the real tolvane program and a TCP client that talks to it.
#include "studio/core/project_file.h"
#include "testing/test_support.h"
#include "virtual_server/control_link.h"
#include <QDir>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kvl::test {

// A studio project with `count` systems "System 1".. and device numbers first_device, +1, ...
inline bool write_fixture_project(const QString& path, int count, int first_device = 12,
                                  const QString& name = QStringLiteral("Fixture"))
{
    Projekt_Daten project;
    for (int i = 0; i < count; ++i) {
        SYS_Datensatz s;
        s.Katalog_Nr = 1;
        s.Name = QStringLiteral("System %1").arg(i + 1);
        s.DevNr = qint16(first_device + i);
        s.Dev_ID = QStringLiteral("VIRT");
        s.IP = QStringLiteral("192.168.0.%1").arg(10 + i % 200);
        project.append(s);
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Projekt_speichern(project, path, name).ok();
}

// A TCP client that collects the reply lines (without CR LF) with their arrival times.
class LineClient {
public:
    LineClient()
    {
        clock_.start();
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { read(); });
    }
    // True once connected; false as soon as the connection fails or is closed again.
    bool connect_to(quint16 port, int timeout_ms = 3000)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        wait_until([&] { return socket_.state() == QAbstractSocket::ConnectedState ||
                                socket_.state() == QAbstractSocket::UnconnectedState; },
                   timeout_ms);
        return socket_.state() == QAbstractSocket::ConnectedState;
    }
    // Connects and greets until the server serves this client: right after another client left,
    // the server may not have seen that yet and closes a new one at once. `greeting` (when given)
    // gets the server's answer to the greeting; the lines start empty afterwards.
    bool connect_served(quint16 port, QByteArray* greeting = nullptr, int timeout_ms = 5000)
    {
        QDeadlineTimer deadline(timeout_ms);
        while (!deadline.hasExpired()) {
            socket_.abort();
            clear();
            rest_.clear();
            if (!connect_to(port, int(deadline.remainingTime())))
                continue; // closed at once: try again
            send("HALLO\r\n");
            wait_until([&] { return !lines_.isEmpty() || socket_.state() != QAbstractSocket::ConnectedState; },
                       int(deadline.remainingTime()));
            if (!lines_.isEmpty()) {
                if (greeting)
                    *greeting = lines_.first();
                clear();
                return true;
            }
        }
        return false;
    }
    // Sends `probe` until a line comes back (the project is loaded, say) and waits until the
    // answers to every probe sent are in (see ask_until_answered); `answer` gets the first line.
    // The lines start empty afterwards, so what comes next answers what is sent next.
    bool probe(const QByteArray& probe, QByteArray* answer = nullptr, int timeout_ms = 5000, int gap_ms = 300)
    {
        const QByteArray marker = "S_C PROBED " + QByteArray::number(++probes_);
        const bool ok = ask_until_answered([&] { send(probe); }, [&] { return !lines_.isEmpty(); },
                                           [&] { send(marker + "\r\n"); }, [&] { return lines_.contains(marker); },
                                           timeout_ms, gap_ms);
        if (answer)
            *answer = lines_.value(0);
        clear();
        return ok;
    }
    void send(const QByteArray& data)
    {
        socket_.write(data);
        socket_.flush();
    }
    bool wait_lines(int n, int timeout_ms = 5000)
    {
        return wait_until([&] { return lines_.size() >= n; }, timeout_ms);
    }
    const QList<QByteArray>& lines() const { return lines_; }
    const QList<qint64>& times() const { return times_; }
    QTcpSocket& socket() { return socket_; }
    void clear()
    {
        lines_.clear();
        times_.clear();
    }

private:
    void read()
    {
        rest_ += socket_.readAll();
        const qint64 now = clock_.elapsed();
        qsizetype nl;
        while ((nl = rest_.indexOf('\n')) >= 0) {
            QByteArray line = rest_.left(nl);
            if (line.endsWith('\r')) line.chop(1);
            lines_.append(line);
            times_.append(now);
            rest_.remove(0, nl + 1);
        }
    }

    QTcpSocket socket_;
    QElapsedTimer clock_;
    QByteArray rest_;
    QList<QByteArray> lines_;
    QList<qint64> times_;
    int probes_ = 0;
};

// A started server with a fixture project of `systems` systems (device numbers from 12).
class TolvaneFixture : public ::testing::Test {
protected:
    void start_with_project(int systems)
    {
        project_ = QDir(dir_.path()).filePath(QStringLiteral("Fixture.KVL"));
        ASSERT_TRUE(write_fixture_project(project_, systems));
        ASSERT_TRUE(server_.start({project_})) << server_.label().toStdString();
        // The project is loaded on the server's next 500 ms step.
        ASSERT_TRUE(project_ready());
    }
    // True once the server answers an addressed line (the project is loaded).
    bool project_ready()
    {
        LineClient probe;
        if (!probe.connect_to(server_.port())) return false;
        // Test clients connect with connect_served, which waits until the server has seen this
        // probe leave.
        const bool ok = probe.probe("HALLO\r\n");
        probe.socket().abort();
        return ok;
    }

    QTemporaryDir dir_;
    QString project_;
    TolvaneProcess server_;
};

} // namespace kvl::test
