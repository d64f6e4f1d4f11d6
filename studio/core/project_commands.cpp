/*
 * Carries out the studio's project commands: the recent list, file naming, export, and adding,
 * marking, renaming and removing systems. Systems sit in a list counted from 1, and removal flags
 * an entry instead of erasing it, so the indexes of the others do not shift. A new system
 * therefore takes its number and address from the nearest live one before it, or from the settings
 * file when none is live. Removal acts on the marks that toggle_mark sets. Export saves the
 * project first and then copies the files that export_files selects.
 */
#include "studio/core/project_commands.h"

#include "common/atomic_file.h"
#include "common/ini_file.h"
#include "common/language.h"
#include "common/project_files.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/core/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kvl {

QStringList read_recent_files(const QString& ini, const QString& section)
{
    QStringList list;
    // Keys count from 1 and the list from 0. Empty entries keep their place, so the list has five
    // elements and RecentFiles_eintragen can drop the last one without a test.
    for (int i = 1; i <= kRecentFiles; ++i)
        list.append(trim_blanks(INI_lesen(ini, section, QString::number(i))));
    return list;
}

WriteResult RecentFiles_eintragen(const QString& ini, const QString& path, const QString& section)
{
    const QString p = trim_blanks(path);
    if (!ini_value_fits(p))
        return WriteResult::failure(QStringLiteral("Der Pfad passt nicht in die Einstellungsdatei"));
    QStringList old = read_recent_files(ini, section);
    // Taking one entry out and putting p in front keeps the count at five. With A B C D E, adding
    // C gives C A B D E, and adding F gives F A B C D.
    QStringList list{p};
    const qsizetype at = old.indexOf(p);
    if (at >= 0)
        old.removeAt(at);
    else
        old.removeLast();
    list += old;
    QList<std::pair<QString, QString>> keys;
    for (int i = 1; i <= kRecentFiles; ++i)
        keys.append({QString::number(i), list.value(i - 1)});
    return ini_write_keys(ini, section, keys);
}

QString recent_caption(int i, const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype last = p.lastIndexOf(QLatin1Char('/'));
    QString folder;
    // Without a slash, or with the only one at the very start, there is no folder to name. With a
    // single later slash, before is -1 and the name starts at 0, so "Villa/a.KVL" gives "Villa".
    if (last > 0) {
        const qsizetype before = p.lastIndexOf(QLatin1Char('/'), last - 1);
        folder = p.mid(before + 1, last - before - 1);
    }
    return QString::number(i) + QStringLiteral("  ") + folder;
}

QString project_file_name(const QString& project_name)
{
    // The second trim takes off blanks that cleaning may leave at the ends, so that a name with
    // nothing else in it counts as empty and gets the substitute.
    QString clean = trim_blanks(Dateiname_bereinigen(trim_blanks(project_name)));
    if (clean.isEmpty())
        clean = text(286, QStringLiteral("Kavelo Projekt ohne Namen"));
    return clean + QStringLiteral(".KVL");
}

QString new_project_folder(const QString& projects_folder, const QString& project_name)
{
    return path_join(trim_blanks(projects_folder), trim_blanks(Dateiname_bereinigen(trim_blanks(project_name))));
}

ProjectFiles export_files(const QString& project_folder)
{
    ProjectFiles listed = list_project_files(project_folder, QStringLiteral("*.MAC;*.OUT;*.CML;*DAT;*.IN"));
    // Looks at the end of the upper-cased name. IN needs its dot, the other endings do not:
    // "1_DAT" passes, "MAIN" does not.
    const auto take = [](const QString& f) {
        const QString up = f.toUpper();
        return up.endsWith(QLatin1String("OUT")) || up.endsWith(QLatin1String("MAC")) || up.endsWith(QLatin1String("CML")) ||
               up.endsWith(QLatin1String("DAT")) || up.endsWith(QLatin1String(".IN"));
    };
    // The lists of left-out names are filtered as well, so a link or device is reported only if
    // its name would have been exported.
    for (QStringList* l : {&listed.files, &listed.links, &listed.others, &listed.bad_names})
        l->removeIf([&](const QString& f) { return !take(f); });
    return listed;
}

QStringList export_file_names(const QString& project_folder)
{
    return export_files(project_folder).files;
}

WriteResult export_project(Projekt_Daten& project, const QString& name, const QString& project_folder,
                           const QString& target_path, ProjectFiles* skipped)
{
    ProjectFiles listed = export_files(project_folder);
    // The folder must exist before Projekt_speichern runs, since that refuses a missing one.
    const QString target_folder = QFileInfo(target_path).absolutePath();
    // A folder typed in the save dialog is made, as a folder chosen for the HTML export is.
    if (const QString why = make_destination_folder(target_folder); !why.isEmpty())
        return WriteResult::failure(why);
    // Saving also puts the name into the header buffer and clears the marks of the live systems,
    // so an export changes the project in memory.
    if (WriteResult r = Projekt_speichern(project, target_path, name); !r)
        return r;
    QStringList failures;
    for (const QString& f : listed.files) {
        const QString src = path_join(project_folder, f);
        const QString dst = path_join(target_folder, f);
        const QFileInfo si(src), di(dst);
        // Canonical paths resolve links and "..", so an export into the project folder is
        // recognised however the path is written. A missing target has an empty canonical path,
        // hence the exists() test first.
        if (di.exists() && si.canonicalFilePath() == di.canonicalFilePath())
            continue; // the same file: copying would destroy it
        // A regular file of the project only, never through a link (also one that took the
        // file's place after the listing): such a name is left out and named.
        QFile in;
        ProjectFileKind kind = ProjectFileKind::Regular;
        if (const Result<void> opened = open_project_file(in, project_folder, f, &kind); !opened) {
            // A name that turns out to be a link or device joins the left-out list; a file that is
            // gone or cannot be opened counts as a failure. The loop goes on in both cases.
            if (kind != ProjectFileKind::Regular && kind != ProjectFileKind::Missing)
                listed.skip(f, kind);
            else
                failures << opened.error();
            continue;
        }
        // In pieces, written beside and renamed: a failed copy leaves an older target intact.
        if (const Result<void> copied = copy_open_file(in, src, dst, project_file_bound(f)); !copied) {
            failures << copied.error();
            continue;
        }
        // A target of another case would stay beside the new copy: replace it.
        for (const QString& other : QDir(target_folder).entryList(QDir::Files | QDir::Hidden)) {
            // Reached only after the copy succeeded, so a failed copy does not cost the old file.
            // The first test spares the new copy itself: after writing "1_A.OUT", an older
            // "1_a.out" goes.
            if (other == f || other.toCaseFolded() != f.toCaseFolded())
                continue;
            QFile old(path_join(target_folder, other));
            if (!old.remove())
                failures << QStringLiteral("%1 stays beside %2: %3").arg(old.fileName(), f, old.errorString());
        }
    }
    // Filled even when some copies failed, but left alone when the export ended early at the
    // folder or the project file.
    if (skipped) {
        listed.files.clear();
        *skipped = listed;
    }
    if (!failures.isEmpty())
        return WriteResult::failure(failures.join(QStringLiteral("\r\n")));
    return {};
}

qint16 AutoNext_DEVNR_config(const Projekt_Daten& project, int k)
{
    const int p = project.previous_live(k);
    // The sum is made in int, so it cannot overflow before the test below: 32000 is followed by 1.
    const int n = p == 0 ? 1 : project.sys(p).DevNr + 1;
    return qint16(n > 32000 ? 1 : n);
}

QString AutoNext_IP_config(const Projekt_Daten& project, int k)
{
    const int p = project.previous_live(k);
    const QString ip = p == 0 ? QString() : fixed_width(project.sys(p).IP, SYS_Datensatz::kIpWidth);
    int dots = 0, third = -1;
    for (int i = 0; i < ip.size(); ++i) {
        if (ip.at(i) == QLatin1Char('.') && ++dots == 3) {
            third = i;
            break;
        }
    }
    // With fewer than three dots there is no last part to count up, so the text goes back as it
    // is; it is empty when no live system lies below k.
    if (third < 0)
        return ip;
    // A last part of 20 gives 21; 255 gives 256 and so turns to 1, which skips 0.
    double last = Val(ip.mid(third + 1)) + 1;
    if (last >= 256)
        last = 1;
    // The address field holds 15 characters: a longer part before the last dot is cut there.
    return (ip.left(third) + QLatin1Char('.') + number_text(last)).left(SYS_Datensatz::kIpWidth);
}

int add_system(KorvexState& st, int katalog_nr)
{
    Projekt_Daten& p = st.projekt;
    SYS_Datensatz s;
    // The index that append will give the new system.
    const int k = p.upper() + 1;
    s.Katalog_Nr = qint16(katalog_nr);
    const QString auto_ip = QStringLiteral("SYS_AUTO_IP");
    const bool first = p.live_count() == 0;
    if (!first) {
        p.SYS_Daten.push_back(s); // so that the previous live system is found below k
        s.DevNr = AutoNext_DEVNR_config(p, k);
        s.Name = QStringLiteral("System ") + QString::number(s.DevNr);
        s.IP = trim_blanks(AutoNext_IP_config(p, k));
        const int prev = p.previous_live(k);
        if (prev > 0) {
            s.MASK = p.sys(prev).MASK;
            s.GATE = p.sys(prev).GATE;
        }
        // The placeholder must go before the finished record is appended, or the system would be
        // in the list twice.
        p.SYS_Daten.pop_back();
    } else {
        // Used too when every system in the list has been removed. The name takes the stored text
        // as it stands, while DevNr takes its numeric value.
        const QString t = trim_blanks(INI_lesen(st.INI_Datei, auto_ip, QStringLiteral("DEV_NR")));
        s.DevNr = to_int16(Val(t)).value_or(0);
        s.Name = (QStringLiteral("System ") + t).left(SYS_Datensatz::kNameWidth);
        s.IP = trim_blanks(INI_lesen(st.INI_Datei, auto_ip, QStringLiteral("IP"))).left(SYS_Datensatz::kIpWidth);
        s.MASK = trim_blanks(INI_lesen(st.INI_Datei, auto_ip, QStringLiteral("MASK"))).left(SYS_Datensatz::kIpWidth);
        s.GATE = trim_blanks(INI_lesen(st.INI_Datei, auto_ip, QStringLiteral("GATE"))).left(SYS_Datensatz::kIpWidth);
    }
    s.Dev_ID = catalogue_value(st.catalogue(), QStringLiteral("DEVICES"), QString::number(katalog_nr))
                   .left(SYS_Datensatz::kDevIdWidth);
    return p.append(s);
}

int view_start_after_add(const Projekt_Daten& project, int k, int current_start)
{
    // The new system counts as the first of the five. With six live systems and none removed, k =
    // 6 gives 2, so the five from there end with the new one.
    int counted = 0;
    for (int j = k; j >= 1; --j) {
        if (!project.sys(j).live())
            continue;
        if (++counted == 5)
            return j;
    }
    return current_start;
}

RemoveResult remove_marked_systems(KorvexState& st)
{
    RemoveResult r;
    Projekt_Daten& p = st.projekt;
    QList<int> numbers;
    // All marked systems are flagged before any file is deleted, because the next loop must know
    // which numbers a live system still holds.
    for (int i = 1; i <= p.upper(); ++i) {
        SYS_Datensatz& s = p.sys(i);
        if (s.live() && s.Markiert == 1) {
            s.Geloescht = 1;
            r.removed.append(i);
            if (!numbers.contains(s.DevNr))
                numbers.append(s.DevNr);
        }
    }
    for (int dev : numbers) {
        bool held = false;
        for (int i = 1; i <= p.upper() && !held; ++i)
            held = p.sys(i).live() && p.sys(i).DevNr == dev;
        if (held) {
            r.kept_numbers.append(dev);
            continue;
        }
        // The underscore ends the number, so removing device 1 leaves the files of device 12
        // alone.
        for (const QString& f : list_files_nocase(st.project_folder(), QString::number(dev) + QStringLiteral("_*"))) {
            const QString full = QFileInfo(f).isAbsolute() ? f : path_join(st.project_folder(), f);
            // Matching folders are passed over, and a name is reported as deleted only if the
            // removal worked.
            if (QFileInfo(full).isFile() && QFile::remove(full))
                r.deleted_files.append(QFileInfo(full).fileName());
        }
    }
    return r;
}

void toggle_mark(Projekt_Daten& project, int k)
{
    // sys() throws for an index outside the vector, and index 0 is the placeholder, so both are
    // ignored here.
    if (!project.valid_index(k))
        return;
    SYS_Datensatz& s = project.sys(k);
    // Leaves 0 or 1, and remove_marked_systems looks for exactly 1.
    s.Markiert = s.Markiert > 0 ? 0 : 1;
}

void rename_system(Projekt_Daten& project, int k, const QString& name)
{
    if (project.valid_index(k))
        project.sys(k).Name = name.left(SYS_Datensatz::kNameWidth);
}

} // namespace kvl
