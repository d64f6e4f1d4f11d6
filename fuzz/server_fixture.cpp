/*
 * Builds a small project on the first request, a project file with three system records beside a
 * macro file for system 12, and hands its path to callers that load it into the interpreter.
 */
#include "fuzz/server_fixture.h"

#include "common/records.h"
#include "fuzz/fuzz_support.h"
#include "studio/core/project_file.h"
#include "studio/events/macro_file.h"
#include <QDir>
#include <cstdlib>

namespace kvl::fuzz {

QString server_project_path()
{
    // The static's initialiser runs once per process, so later calls return the same path without
    // writing the files again.
    static const QString path = [] {
        const QString folder = QDir(scratch_dir()).filePath(QStringLiteral("server"));
        QDir().mkpath(folder);
        PROJEKT_Kopfsatz head;
        head.Name = QStringLiteral("Fuzz");
        head.Kennung = QStringLiteral("KVL_");
        // The head record must stay first; the system records follow in loop order: 12, 7, 20.
        QList<QByteArray> records{head.write()};
        for (const int dev : {12, 7, 20}) {
            SYS_Datensatz s;
            s.Name = QStringLiteral("S%1").arg(dev);
            s.DevNr = qint16(dev);
            s.Geloescht = dev == 7 ? 1 : 0;
            records.append(s.write());
        }
        const QString p = QDir(folder).filePath(QStringLiteral("fuzz.KVL"));
        MAC_Header mac;
        mac.Name = QStringLiteral("m");
        mac.Kennung = QStringLiteral("MAC_");
        // Either write failing ends the process, so no caller gets the path of a half-written
        // project.
        if (!write_records_file(p, SYS_Datensatz::kSize, records) ||
            !write_macro_file(QDir(folder).filePath(QStringLiteral("12_1.MAC")), mac,
                              {MAC_Zeile::make(QStringLiteral("a"), QStringLiteral("SETVAL++ [12] VAR=1~")),
                               MAC_Zeile::make(QStringLiteral("b"), QStringLiteral("WAIT 1 [20] SETVAR [20] VAR=2 VAL=3~"))}))
            std::abort();
        return p;
    }();
    return path;
}

} // namespace kvl::fuzz
