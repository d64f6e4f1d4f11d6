/*
 * Answers questions about files, converts names, hexadecimal text and colours, and reads picture
 * sizes from file headers. Lookups try the exact name on disk first and list the folder only when
 * that fails, comparing case-folded names. FolderIndex keeps such a listing for many lookups:
 * names lie in one byte buffer, found through entries sorted by a hash of the folded name, so the
 * hash of raw bytes and that of a QString must agree. Folder listings made by the shared helpers
 * are reported to a per-thread counter. The size readers share head_of(), which pads short files
 * with zeros.
 */
#include "common/utilities.h"

#include "common/cp1252.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace kvl {

namespace {

bool is_sep(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Gives -1 when there is no separator, so callers that cut at the result plus 1 get the whole text
// as the name.
qsizetype last_sep(const QString& p)
{
    for (qsizetype i = p.size() - 1; i >= 0; --i)
        if (is_sep(p[i])) return i;
    return -1;
}

QString to_native(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// "*" and "?" wildcards, without regard to case.
bool wild_match(QStringView name, QStringView pat)
{
    // On a mismatch after a "*", the match goes back to the last star and lets it take one more
    // character. With "5_12.out" and "5_*.out" the star first takes nothing, then "1", then "12",
    // after which ".out" fits. Going back to the last star alone is enough, since an earlier star
    // could gain nothing by taking more.
    qsizetype n = 0, p = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == QLatin1Char('?') ||
                               (pat[p] != QLatin1Char('*') && pat[p].toCaseFolded() == name[n].toCaseFolded()))) {
            ++n;
            ++p;
        } else if (p < pat.size() && pat[p] == QLatin1Char('*')) {
            star = p++;
            mark = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == QLatin1Char('*')) ++p;
    return p == pat.size();
}

bool has_wildcards(const QString& s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

// Points to the innermost living counter of this thread; a listing made while counters are nested
// is not added to the outer ones.
thread_local ScopedFolderListingCount* listing_count = nullptr;

QStringList plain_files(const QString& folder)
{
    ScopedFolderListingCount::note_listing();
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : to_native(folder));
    // The sort order matters to find_file_nocase, which takes the first name that fits.
    QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

// The names of the files and links to files of a folder, hidden ones too (plain_files leaves
// those out), unsorted and in the file system's bytes, for the callers that index them: on Unix
// straight from readdir (a tenth of QDir's cost per entry in large folders).
template <class Take>
void each_plain_file(const QString& folder, Take take)
{
    ScopedFolderListingCount::note_listing();
    const QString path = folder.isEmpty() ? QStringLiteral(".") : to_native(folder);
#ifdef Q_OS_UNIX
    // A folder that cannot be opened yields no names. The view passed to take points into
    // readdir's own buffer, so take has to copy what it wants to keep.
    if (DIR* dir = ::opendir(QFile::encodeName(path).constData())) {
        const int fd = ::dirfd(dir);
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
                continue;
            bool file = e->d_type == DT_REG;
            // Some file systems do not report the type, and a link says nothing about its target.
            // fstatat without flags follows the link, so a link to a file counts and a broken one
            // is left out.
            if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
                struct stat st;
                file = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
            if (file)
                take(QByteArrayView(e->d_name));
        }
        ::closedir(dir);
    }
#else
    for (const QString& n : QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted))
        take(QByteArrayView(QFile::encodeName(n)));
#endif
}

// FNV-1a over the UTF-8 bytes of a case-folded name.
quint64 name_key(QByteArrayView folded_utf8)
{
    quint64 h = 14695981039346656037ull;
    for (const char c : folded_utf8) {
        h ^= uchar(c);
        h *= 1099511628211ull;
    }
    return h;
}

quint64 folded_key(const QString& folded)
{
    return name_key(folded.toUtf8());
}

// The key of a name in the file system's bytes: plain ASCII folded in place, without a QString.
quint64 raw_key(QByteArrayView raw)
{
    // Must give the same key as folded_key() for the same name, or lookups would miss listed
    // files: "5_1.OUT" is hashed here as "5_1.out". At the first byte outside ASCII the partial
    // hash is dropped and the whole name takes the slower way through QString.
    quint64 h = 14695981039346656037ull;
    for (const char ch : raw) {
        const uchar c = uchar(ch);
        if (c >= 0x80)
            return folded_key(QFile::decodeName(raw.toByteArray()).toCaseFolded());
        h ^= c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
        h *= 1099511628211ull;
    }
    return h;
}

QByteArray head_of(const QString& path, int n)
{
    QFile f;
    if (!open_regular_file(f, path)) return QByteArray();
    QByteArray b = read_bounded(f, n);
    if (b.isEmpty()) return QByteArray();
    // A short but non-empty file is filled up to n bytes, so the callers can read fixed offsets;
    // fields past its end read as 0. An empty result thus means an unreadable or empty file.
    if (b.size() < n) b.append(QByteArray(n - b.size(), '\0'));
    return b;
}

} // namespace

int Datei_existiert(const QString& path)
{
    if (path.isEmpty()) return 0;
    const qsizetype cut = last_sep(path);
    // The separator stays with the folder: for "/a.txt" the folder is "/", whereas an empty text
    // would mean the current folder.
    const QString folder = cut >= 0 ? path.left(cut + 1) : QString();
    const QString name = path.mid(cut + 1);
    if (name.isEmpty()) return 0;
    if (!has_wildcards(name)) {
        const QFileInfo fi(to_native(path));
        if (fi.isFile()) return 1;
        return find_file_nocase(folder, name).isEmpty() ? 0 : 1;
    }
    return list_files_nocase(folder, name).isEmpty() ? 0 : 1;
}

bool Verzeichnis_existiert(QString& path)
{
    path = trim_blanks(path);
    // The separator the path already uses; "/" when it has none.
    const QChar sep = path.contains(QLatin1Char('\\')) && !path.contains(QLatin1Char('/')) ? QLatin1Char('\\')
                                                                                           : QLatin1Char('/');
    // Changes the caller's text: "C:\data" becomes "C:\data\", while "data" becomes "data/".
    if (path.isEmpty() || !is_sep(path.back())) path += sep;
    return QFileInfo(to_native(path)).isDir();
}

QString Dateiname_aus_Pfad(const QString& path)
{
    return path.mid(last_sep(path) + 1);
}

QString Pfad_aus_Dateipfad(const QString& path)
{
    const qsizetype cut = last_sep(path);
    return cut < 0 ? QString() : path.left(cut);
}

QString Get_WindowsDirectory()
{
    return QDir::homePath();
}
QString Get_SystemDirectory()
{
    return QStringLiteral("/usr/bin");
}

QString find_file_nocase(const QString& folder, const QString& name)
{
    if (name.isEmpty()) return QString();
    const QString exact = path_join(folder, name);
    if (QFileInfo(to_native(exact)).isFile()) return to_native(exact);
    const QString want = name.toCaseFolded();
    for (const QString& n : plain_files(folder))
        if (n.toCaseFolded() == want) return to_native(path_join(folder, n));
    return QString();
}

bool entry_exists_nocase(const QString& path)
{
    const QString native = to_native(path);
    if (QFileInfo::exists(native))
        return true;
    const QFileInfo fi(native);
    const QString want = fi.fileName().toCaseFolded();
    // The flags include hidden and system entries, so this also finds a broken link, for which
    // exists() answers false.
    const QStringList names = fi.dir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& n : names)
        if (n.toCaseFolded() == want)
            return true;
    return false;
}

QStringList list_files_nocase(const QString& folder, const QString& pattern)
{
    QString pat = pattern;
    // wild_match takes the dot literally, so "*.*" would miss a name such as "README".
    if (pat == QLatin1String("*.*")) pat = QStringLiteral("*");
    QStringList out;
    for (const QString& n : plain_files(folder))
        if (wild_match(n, pat)) out.append(n);
    return out;
}

ScopedFolderListingCount::ScopedFolderListingCount()
    : previous_(listing_count)
{
    // Counters form a stack through previous_, so they must be destroyed in the reverse order of
    // their creation.
    listing_count = this;
}

ScopedFolderListingCount::~ScopedFolderListingCount()
{
    listing_count = previous_;
}

void ScopedFolderListingCount::note_listing()
{
    if (listing_count)
        ++listing_count->count_;
}

QHash<QString, QString> files_by_folded_name(const QString& folder)
{
    QHash<QString, QString> out;
    for (const QString& n : plain_files(folder))
        out.insert(n.toCaseFolded(), n);
    return out;
}

FolderIndex::FolderIndex(QString folder)
    : folder_(std::move(folder))
{
}

// Runs from const lookups and fills the mutable members, so even find() on one index must not run
// in two threads at once.
void FolderIndex::list() const
{
    entries_.clear();
    raw_.clear();
    each_plain_file(folder_, [this](QByteArrayView n) {
        // The offset is taken before the name is appended, so it marks the name's first byte.
        entries_.push_back({raw_key(n), raw_.size(), n.startsWith('.')});
        raw_.append(n.data(), n.size()).append('\0');
    });
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    listed_ = true;
}

void FolderIndex::reread()
{
    listed_ = false;
    entries_.clear();
    raw_.clear();
}

QString FolderIndex::name_at(qsizetype at) const
{
    return QFile::decodeName(raw_.constData() + at);
}

QString FolderIndex::match(const QString& name) const
{
    if (!listed_)
        list();
    const QString folded = name.toCaseFolded();
    const quint64 key = folded_key(folded);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& e, quint64 k) { return e.key < k; });
    // Of names differing only in case the one sorting first wins, as in find_file_nocase.
    QString best;
    // Equal keys only make a name a candidate, since different names can share a hash; the
    // comparison of the names decides. The entries of one key are in no fixed order, so the loop
    // goes through them all to find the smallest name.
    for (; it != entries_.end() && it->key == key; ++it) {
        const QString n = name_at(it->at);
        if (n == name)
            return n; // the exact name first, a hidden one too
        if (!it->hidden && n.toCaseFolded() == folded && (best.isNull() || n.compare(best) < 0))
            best = n;
    }
    return best;
}

void FolderIndex::insert(quint64 key, const QByteArray& name) const
{
    const auto it = std::upper_bound(entries_.begin(), entries_.end(), key, [](quint64 k, const Entry& e) { return k < e.key; });
    // Inserting at the upper bound keeps the entries sorted by key, which the binary searches rely
    // on.
    entries_.insert(it, {key, raw_.size(), name.startsWith('.')});
    raw_.append(name).append('\0');
}

QString FolderIndex::find(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    // Before the listing the exact name is tried on its own: pictures that are all there cost no listing.
    if (!listed_) {
        const QString exact = path_join(folder_, name);
        if (QFileInfo(to_native(exact)).isFile())
            return to_native(exact);
    }
    // Once listed, the disk is not asked again, not even for the exact name.
    const QString found = match(name);
    return found.isNull() ? QString() : to_native(path_join(folder_, found));
}

QString FolderIndex::path_for(const QString& name) const
{
    const QString found = find(name);
    return found.isEmpty() ? path_join(folder_, name) : found;
}

void FolderIndex::note_written(const QString& name)
{
    // Without a listing there is nothing to update: the later one will read the folder as it is
    // then. An overwritten file is already listed and must not get a second entry.
    if (!listed_ || name.isEmpty())
        return;
    const QString folded = name.toCaseFolded();
    const quint64 key = folded_key(folded);
    for (auto it = std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& e, quint64 k) { return e.key < k; });
         it != entries_.end() && it->key == key; ++it)
        if (name_at(it->at) == name)
            return;
    insert(key, QFile::encodeName(name));
}

void FolderIndex::note_removed(const QString& name)
{
    if (!listed_)
        return;
    const quint64 key = folded_key(name.toCaseFolded());
    for (auto it = std::lower_bound(entries_.begin(), entries_.end(), key, [](const Entry& e, quint64 k) { return e.key < k; });
         it != entries_.end() && it->key == key; ++it) {
        if (name_at(it->at) == name) {
            // Only the entry goes. The name's bytes stay in raw_, because cutting them out would
            // shift the offsets of the names behind them.
            entries_.erase(it);
            return;
        }
    }
}

QString path_join(const QString& folder, const QString& name)
{
    if (folder.isEmpty()) return name;
    QString f = folder;
    while (f.size() > 1 && is_sep(f.back())) f.chop(1);
    qsizetype b = 0;
    while (b < name.size() && is_sep(name[b])) ++b;
    // A root folder is its own separator: "/" and "a.bmp" give "/a.bmp", not "//a.bmp". Otherwise
    // "data//" and "/a.bmp" give "data/a.bmp".
    if (f.size() == 1 && is_sep(f[0])) return QLatin1Char('/') + name.mid(b);
    return f + QLatin1Char('/') + name.mid(b);
}

QString Ascii_to_HexString(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString Ascii_to_HexString(const QString& text)
{
    return Ascii_to_HexString(to_cp1252(text));
}

QByteArray HexString_to_Ascii(const QString& hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2 + 1);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        // With an odd number of digits the last one stands alone: "414" gives the bytes 0x41 and
        // 0x04.
        const QString pair = hex.mid(i, 2);
        if (pair == QLatin1String("20")) {
            out.append(' ');
            continue;
        }
        const double v = Val(QStringLiteral("&H") + pair);
        out.append(char(quint8(qint32(v) & 0xFF)));
    }
    return out;
}

// Tests the characters only, so a text with an odd number of digits passes too; an empty one does
// not.
bool ist_HexZeichenkette(const QString& text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))) return false;
    }
    return true;
}

QString command_line_path(const QStringList& arguments)
{
    QString line = trim_blanks(arguments.join(QLatin1Char(' ')));
    if (line.startsWith(QLatin1Char('"')))
        line = line.size() >= 2 ? line.mid(1, line.size() - 2) : QString();
    return line;
}

QString Leerzeichen_entfernen(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s;
}

// Dots and path separators become blanks as well, so an extension has to be added afterwards:
// "Müller.txt" gives "Mueller txt".
QString Dateiname_bereinigen(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == ' ' || u == '-' ||
            u == '_') {
            out.append(c);
            continue;
        }
        // Here continue moves on to the next character of the loop and so skips the blank appended
        // below.
        switch (u) {
        case 0x00C4: out.append(QLatin1String("Ae")); continue;
        case 0x00D6: out.append(QLatin1String("Oe")); continue;
        case 0x00DC: out.append(QLatin1String("Ue")); continue;
        case 0x00E4: out.append(QLatin1String("ae")); continue;
        case 0x00F6: out.append(QLatin1String("oe")); continue;
        case 0x00FC: out.append(QLatin1String("ue")); continue;
        default: break;
        }
        // One blank per character, also for a character outside the 16-bit range.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        out.append(QLatin1Char(' '));
    }
    return out;
}

QString Farbe_to_HTML(double colour)
{
    const auto c = to_int32(colour);
    // A number that does not convert gives black, "000000". Red is the lowest byte: &H0000FF gives
    // "FF0000".
    const quint32 v = c ? quint32(*c) : 0u;
    return QStringLiteral("%1%2%3")
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((v >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor color_from_vb(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 vb_from_color(const QColor& c)
{
    // The alpha value is not stored, so a colour with transparency does not survive the way there
    // and back.
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QSize BMP_Groesse(const QByteArray& head)
{
    if (head.size() < 54 || head[0] != 'B' || head[1] != 'M') return {0, 0};
    // Width and height are signed little-endian numbers; a BMP stored from top to bottom has a
    // negative height, which is passed on as it is.
    return {qFromLittleEndian<qint32>(head.constData() + 18), qFromLittleEndian<qint32>(head.constData() + 22)};
}

qint32 BMP_Breite_lesen(const QString& path)
{
    return BMP_Groesse(head_of(path, 54)).width();
}

qint32 BMP_Hoehe_lesen(const QString& path)
{
    return BMP_Groesse(head_of(path, 54)).height();
}

int GIF_Breite_lesen(const QString& path)
{
    const QByteArray b = head_of(path, 21);
    if (b.size() < 21) return 0;
    // The logical screen width follows the six signature bytes, low byte first: 0x40 0x01 is 320.
    return qFromLittleEndian<quint16>(b.constData() + 6);
}

int GIF_Hoehe_lesen(const QString& path)
{
    const QByteArray b = head_of(path, 21);
    if (b.size() < 21) return 0;
    return qFromLittleEndian<quint16>(b.constData() + 8);
}

int ICO_Breite_lesen(const QString& path)
{
    const QByteArray b = head_of(path, 22);
    if (b.size() < 22) return 0;
    // Byte 6 begins the first directory entry, so further pictures in the icon do not count.
    return quint8(b[6]);
}

int ICO_Hoehe_lesen(const QString& path)
{
    const QByteArray b = head_of(path, 22);
    if (b.size() < 22) return 0;
    return quint8(b[7]);
}

QString make_destination_folder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(path).isDir() || QDir().mkpath(path)) return {};
    // The first level that is missing (or stands there as a file) says why.
    QString level = path;
    // Climbs until the parent is a folder or the root is reached. For "/a/b/c" with only "/a"
    // present, level ends as "/a/b".
    for (QString parent = QFileInfo(level).path(); parent != level && !QFileInfo(parent).isDir();
         parent = QFileInfo(level).path())
        level = parent;
    QString why = QStringLiteral("kann nicht angelegt werden");
    // Tried once more with the plain system call, because mkpath returns only true or false while
    // this sets errno.
    if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0)
        why += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return QDir::toNativeSeparators(level) + QStringLiteral(": ") + why;
}

} // namespace kvl
