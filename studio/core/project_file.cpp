/*
 * Turns a studio project into the bytes of its file and back: a header record, then one record for
 * each live system, all of the same length. Loading runs from read_project_file through
 * parse_project_file to Projekt_laden, which replaces the open project only after the status is
 * known. Saving runs through project_file_bytes to the atomic writer. Element 0 of the system list
 * is a placeholder, so file record k, counted from 0, lands at index k. Removed systems are left
 * out on saving, so indexes can differ after a reload.
 */
#include "studio/core/project_file.h"

#include "common/atomic_file.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"

#include <QFile>
#include <QFileInfo>

namespace kvl {

QString SYS_Datensatz::smart_ref() const
{
    RecordReader r(FTP_SmartRef);
    return r.text(16);
}

void SYS_Datensatz::set_smart_ref(const QString& text)
{
    // Built by the record writer so that the bytes have the width and padding that write() later
    // puts out raw.
    RecordWriter w(16);
    w.text(16, text);
    FTP_SmartRef = w.bytes();
}

SYS_Datensatz SYS_Datensatz::read(const QByteArray& record)
{
    RecordReader r(record);
    SYS_Datensatz s;
    // Fields carry no tags, so the order of these reads is the format and must match write(). The
    // widths add up to kSize: 2 + 30 + 2 + 14 + 16 + 3 * 15 + 2 + 15 + 5 * 15 + 5 * 2 + 2 + 2 =
    // 215.
    s.Katalog_Nr = r.i16();
    s.Name = r.text(kNameWidth);
    s.DevNr = r.i16();
    s.Dev_ID = r.text(kDevIdWidth);
    s.FTP_SmartRef = r.raw(16);
    s.IP = r.text(kIpWidth);
    s.MASK = r.text(kIpWidth);
    s.GATE = r.text(kIpWidth);
    s.DHCP = r.i16();
    s.Cascade_IP = r.text(kIpWidth);
    for (auto& ip : s.Client_IP)
        ip = r.text(kIpWidth);
    for (auto& port : s.Client_Port)
        port = r.i16();
    s.Markiert = r.i16();
    s.Geloescht = r.i16();
    return s;
}

QByteArray SYS_Datensatz::write() const
{
    RecordWriter w(kSize);
    // A change of order or width here needs the same change in read(), and project files already
    // saved would then be read shifted.
    w.i16(Katalog_Nr)
        .text(kNameWidth, Name)
        .i16(DevNr)
        .text(kDevIdWidth, Dev_ID)
        .raw(16, FTP_SmartRef)
        .text(kIpWidth, IP)
        .text(kIpWidth, MASK)
        .text(kIpWidth, GATE)
        .i16(DHCP)
        .text(kIpWidth, Cascade_IP);
    for (const auto& ip : Client_IP)
        w.text(kIpWidth, ip);
    for (auto port : Client_Port)
        w.i16(port);
    w.i16(Markiert).i16(Geloescht);
    return w.bytes();
}

PROJEKT_Kopfsatz PROJEKT_Kopfsatz::read(const QByteArray& record)
{
    RecordReader r(record);
    PROJEKT_Kopfsatz h;
    // 60 + 4 + 151 = 215, the length of a system record, which lets the file be cut into equal
    // pieces.
    h.Name = r.text(kNameWidth);
    h.Kennung = r.text_raw(4);
    h.Reserve = r.raw(kReserveSize);
    return h;
}

QByteArray PROJEKT_Kopfsatz::write() const
{
    RecordWriter w(kSize);
    // Reserve goes out as it was read, so bytes this code does not interpret survive a load and
    // save.
    w.text(kNameWidth, Name).text(4, Kennung).raw(kReserveSize, Reserve);
    return w.bytes();
}

int Projekt_Daten::live_count() const
{
    int n = 0;
    for (int k = 1; k <= upper(); ++k)
        if (sys(k).live())
            ++n;
    return n;
}

int Projekt_Daten::append(const SYS_Datensatz& s)
{
    SYS_Daten.push_back(s);
    return upper();
}

int Projekt_Daten::previous_live(int k) const
{
    // k may lie past the end: the cap makes the search start at the last system then. For k of 1
    // or less the loop does not run.
    for (int p = std::min(k, upper() + 1) - 1; p >= 1; --p)
        if (sys(p).live())
            return p;
    return 0;
}

QString project_too_big_text()
{
    return QStringLiteral("ist zu groß (höchstens %1 Systeme) !!").arg(kMaxRecords);
}

namespace {
bool project_too_big(qint64 size)
{
    // The size check works with one record length, so the header and the system records must not
    // drift apart.
    static_assert(PROJEKT_Kopfsatz::kSize == SYS_Datensatz::kSize);
    return !record_file_too_big(size, SYS_Datensatz::kSize, 1).isEmpty();
}
} // namespace

ProjectFileContent read_project_file(const QString& path)
{
    QFile f;
    if (auto opened = open_regular_file(f, path); !opened) {
        ProjectFileContent c;
        // A missing file keeps the plain message; one that is there says why it was not read.
        if (QFileInfo::exists(path))
            c.error = opened.error();
        return c;
    }
    if (project_too_big(f.size())) {
        ProjectFileContent c;
        c.status = ProjectLoadStatus::TooBig;
        return c;
    }
    // One record past the limit at most: a file that grew meanwhile is still found too big.
    return parse_project_file(read_bounded(f, (kMaxRecords + 2) * SYS_Datensatz::kSize));
}

ProjectFileContent parse_project_file(const QByteArray& data)
{
    ProjectFileContent c;
    // Tested here as well, because bytes can be passed in without going through read_project_file.
    if (project_too_big(data.size())) {
        c.status = ProjectLoadStatus::TooBig;
        return c;
    }
    // The division drops an incomplete record at the end: 500 bytes count as 2 records, and the
    // last 70 bytes are ignored.
    const qint64 count = data.size() / PROJEKT_Kopfsatz::kSize;
    if (count < 1)
        return c;
    c.header = PROJEKT_Kopfsatz::read(data.left(PROJEKT_Kopfsatz::kSize));
    if (c.header.Kennung != QLatin1String("KVL_"))
        return c;
    // The header is filled by now, so a project without systems still brings its name.
    if (count < 2) {
        c.status = ProjectLoadStatus::NoSystems;
        return c;
    }
    c.systems.reserve(size_t(count));
    // Record 0 is the header, so the systems start at 1, and each push lands at index k behind the
    // placeholder.
    for (qint64 k = 1; k < count; ++k) {
        SYS_Datensatz s = SYS_Datensatz::read(data.mid(k * SYS_Datensatz::kSize, SYS_Datensatz::kSize));
        s.Markiert = 0;
        c.systems.push_back(s);
    }
    c.status = ProjectLoadStatus::Loaded;
    return c;
}

ProjectLoadStatus Projekt_laden(Projekt_Daten& project, const QString& path, QString* why)
{
    // Read into a separate value, so a refused file leaves project as it was. The reason is handed
    // out in either case and is empty after a successful read.
    ProjectFileContent c = read_project_file(path);
    if (why)
        *why = c.error;
    if (!project_loaded(c.status))
        return c.status;
    project.PROJEKT_Kopfpuffer = c.header;
    // For NoSystems this list holds only the placeholder, so the systems of the earlier project go
    // as well.
    project.SYS_Daten = std::move(c.systems);
    project.Projekt_Name = trim_blanks(c.header.Name);
    return c.status;
}

QByteArray project_file_bytes(const Projekt_Daten& project, const QString& name)
{
    // Header and systems are copied before they are changed, which leaves the project itself
    // untouched.
    PROJEKT_Kopfsatz head = project.PROJEKT_Kopfpuffer;
    head.Name = trim_blanks(name);
    head.Kennung = QStringLiteral("KVL_");
    QByteArray data = head.write();
    for (int i = 1; i <= project.upper(); ++i) {
        SYS_Datensatz s = project.sys(i);
        if (!s.live())
            continue;
        s.Markiert = 0;
        data += s.write();
    }
    return data;
}

WriteResult Projekt_speichern(Projekt_Daten& project, const QString& path, const QString& name)
{
    // A missing folder ends the save before anything in memory changes. If the write at the end
    // fails, name and marks have already been updated.
    if (const QString missing = missing_folder_note(path); !missing.isEmpty())
        return WriteResult::failure(missing);
    const QByteArray data = project_file_bytes(project, name);
    project.PROJEKT_Kopfpuffer.Name = trim_blanks(name);
    project.PROJEKT_Kopfpuffer.Kennung = QStringLiteral("KVL_");
    for (int i = 1; i <= project.upper(); ++i)
        if (project.sys(i).live())
            project.sys(i).Markiert = 0;
    return write_file_atomic(path, data);
}

void AutoCascade_IP_setzen(Projekt_Daten& project)
{
    int next = 0; // index of the live system met last while walking down
    // Going backwards, the next live system is already known at each step. With 1 and 3 live and 2
    // removed, 3 gets an empty text and 1 gets the IP of 3.
    for (int i = project.upper(); i >= 1; --i) {
        SYS_Datensatz& s = project.sys(i);
        if (!s.live())
            continue;
        s.Cascade_IP = next == 0 ? QString() : project.sys(next).IP;
        next = i;
    }
}

QList<ChooserEntry> chooser_entries(const std::vector<SYS_Datensatz>& sys_daten)
{
    QList<ChooserEntry> list;
    // The entry carries the index in SYS_Daten, not its row in the chooser: with system 2 removed,
    // the second entry holds 3.
    for (size_t k = 1; k < sys_daten.size(); ++k)
        if (sys_daten[k].live())
            list.append({trim_blanks(sys_daten[k].Name), int(k)});
    return list;
}

} // namespace kvl
