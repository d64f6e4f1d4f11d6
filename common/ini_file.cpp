#include "common/ini_file.h"

#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/regular_file.h"
#include "common/vb_number.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringList>

#include <sys/stat.h>

namespace kvl {

namespace {

constexpr int kMaxValue = 254;

// What identifies one version of a file on disk.
struct FileSig {
    qint64 size = -1;
    qint64 mtime_sec = 0;
    qint64 mtime_nsec = 0;
    quint64 inode = 0;
    quint64 dev = 0;
    bool operator==(const FileSig&) const = default;
};

FileSig sig_of(const struct stat& st)
{
    FileSig s;
    s.size = st.st_size;
    s.mtime_sec = st.st_mtim.tv_sec;
    s.mtime_nsec = st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    s.dev = st.st_dev;
    return s;
}

struct IniDoc {
    QStringList lines; // without line ends
    QString eol = QStringLiteral("\r\n");
    bool final_eol = true;
    // lower-case section -> lower-case key -> value (first occurrence wins)
    QHash<QString, QHash<QString, QString>> values;
    FileSig sig;
};

bool is_ws(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trim_ws(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && is_ws(s[b])) ++b;
    while (e > b && is_ws(s[e - 1])) --e;
    return s.mid(b, e - b).toString();
}

QString fold(const QString& s)
{
    return s.toCaseFolded();
}

// "[name]" -> name; nullopt when the line is no section head.
std::optional<QString> section_of(const QString& line)
{
    const QString t = trim_ws(line);
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    qsizetype end = t.indexOf(QLatin1Char(']'), 1);
    if (end < 0) end = t.size();
    return trim_ws(QStringView(t).mid(1, end - 1));
}

// "key = value" -> (key, raw value); nullopt for comments, blank lines, lines without "=".
std::optional<std::pair<QString, QString>> entry_of(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    const QString key = trim_ws(QStringView(line).left(eq));
    if (key.isEmpty() || key.startsWith(QLatin1Char(';'))) return std::nullopt;
    return std::make_pair(key, trim_ws(QStringView(line).mid(eq + 1)));
}

// A value in matching quotes loses them on reading.
QString unquote(const QString& v)
{
    if (v.size() >= 2) {
        const QChar q = v[0];
        if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q) return v.mid(1, v.size() - 2);
    }
    return v;
}

// The form a value is stored in so that reading gives it back unchanged: a value
// that reading would alter (matching quotes around it, blanks or tabs at an end)
// is written inside one more pair of double quotes, which reading drops again.
QString stored_form(const QString& v)
{
    if (v.isEmpty()) return v;
    if (is_ws(v.front()) || is_ws(v.back()) || unquote(v) != v) return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

void index_doc(IniDoc& d)
{
    d.values.clear();
    QHash<QString, QString>* cur = nullptr;
    for (const QString& line : d.lines) {
        if (auto sec = section_of(line)) {
            cur = &d.values[fold(*sec)];
            continue;
        }
        if (!cur) continue;
        if (auto e = entry_of(line)) {
            const QString k = fold(e->first);
            if (!cur->contains(k)) cur->insert(k, unquote(e->second));
        }
    }
}

void parse_text(IniDoc& d, const QByteArray& bytes)
{
    d.lines.clear();
    const QString text = from_cp1252(bytes);
    d.eol = QStringLiteral("\r\n");
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (lf >= 0 && (lf == 0 || text[lf - 1] != QLatin1Char('\r'))) d.eol = QStringLiteral("\n");
    d.final_eol = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), start);
        if (nl < 0) nl = text.size();
        qsizetype end = nl;
        if (end > start && text[end - 1] == QLatin1Char('\r')) --end;
        d.lines.append(text.mid(start, end - start));
        start = nl + 1;
    }
    index_doc(d);
}

QMutex g_mutex;
QHash<QString, IniDoc> g_cache;
QHash<QString, IniDoc> g_memory; // texts of ScopedIniText, by cache key

// Two spellings of one file give two entries; each is checked against the disk anyway.
QString cache_key(const QString& file)
{
    return QDir::isAbsolutePath(file) ? file : QFileInfo(file).absoluteFilePath();
}

// The current contents of the file (from the cache when unchanged); nullptr when it cannot be read.
const IniDoc* load(const QString& file)
{
    const QString key = cache_key(file);
    if (const auto m = g_memory.constFind(key); m != g_memory.constEnd()) return &*m;
    struct stat st;
    const QByteArray native = QFile::encodeName(file);
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        g_cache.remove(key);
        return nullptr;
    }
    auto it = g_cache.find(key);
    if (it != g_cache.end() && it->sig == sig_of(st)) return &*it;

    QFile f;
    if (!open_regular_file(f, file) || f.size() > kMaxIniBytes) {
        g_cache.remove(key);
        return nullptr;
    }
    struct stat fst;
    const bool have_fst = ::fstat(f.handle(), &fst) == 0;
    bool failed = false;
    const QByteArray text = read_bounded(f, kMaxIniBytes + 1, &failed);
    if (failed || text.size() > kMaxIniBytes) {
        g_cache.remove(key);
        return nullptr;
    }
    IniDoc d;
    parse_text(d, text);
    d.sig = sig_of(have_fst ? fst : st);
    return &*g_cache.insert(key, std::move(d));
}

QByteArray serialize(const IniDoc& d)
{
    QString out;
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        out += d.lines[i];
        if (i + 1 < d.lines.size() || d.final_eol) out += d.eol;
    }
    return to_cp1252(out);
}

bool has_line_break(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Sets keys in section of d.lines in one pass. A key takes the first line of that name in a
// section of that name; new keys go, in order, after the last entry of the section's first
// occurrence, or into a new section at the end. A key given twice keeps its last value.
void set_in_lines(IniDoc& d, const QString& section, const QList<std::pair<QString, QString>>& keys)
{
    const QString fsec = fold(section);
    QHash<QString, qsizetype> existing; // folded key -> its line
    qsizetype first_sec_end = -1;       // after the last entry of the first matching section
    bool in_sec = false, in_first = false, seen_sec = false;
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const QString& line = d.lines[i];
        if (auto sec = section_of(line)) {
            in_sec = fold(*sec) == fsec;
            in_first = in_sec && !seen_sec;
            if (in_first) {
                seen_sec = true;
                first_sec_end = i + 1;
            }
            continue;
        }
        if (!in_sec) continue;
        if (auto e = entry_of(line)) {
            const QString k = fold(e->first);
            if (!existing.contains(k)) existing.insert(k, i);
            if (in_first) first_sec_end = i + 1;
        }
    }
    QStringList added;
    QHash<QString, qsizetype> added_at; // folded key -> index in added
    for (const auto& [key, value] : keys) {
        const QString fkey = fold(key);
        if (const auto it = existing.constFind(fkey); it != existing.constEnd()) {
            d.lines[*it] = entry_of(d.lines[*it])->first + QLatin1Char('=') + value;
        } else if (const auto at = added_at.constFind(fkey); at != added_at.constEnd()) {
            QString& line = added[*at];
            line = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
        } else {
            added_at.insert(fkey, added.size());
            added.append(key + QLatin1Char('=') + value);
        }
    }
    if (added.isEmpty()) return;
    if (seen_sec) {
        QStringList lines;
        lines.reserve(d.lines.size() + added.size());
        lines << d.lines.mid(0, first_sec_end) << added << d.lines.mid(first_sec_end);
        d.lines = std::move(lines);
        return;
    }
    if (!d.lines.isEmpty() && !trim_ws(d.lines.back()).isEmpty()) d.lines.append(QString());
    if (d.lines.isEmpty()) d.final_eol = true;
    d.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
    d.lines << added;
}

WriteResult write_keys_locked(const QString& file, const QString& section,
                              const QList<std::pair<QString, QString>>& keys)
{
    const QString sec = trim_ws(section);
    if (sec.isEmpty() || has_line_break(sec) || sec.contains(QLatin1Char(']')))
        return WriteResult::failure(QStringLiteral("der Abschnittsname \"%1\" lässt sich nicht speichern").arg(section));
    for (const auto& [k, v] : keys) {
        const QString key = trim_ws(k);
        if (key.isEmpty() || key.contains(QLatin1Char('=')) || has_line_break(key) || key.startsWith(QLatin1Char('[')) ||
            key.startsWith(QLatin1Char(';')))
            return WriteResult::failure(QStringLiteral("der Schlüsselname \"%1\" lässt sich nicht speichern").arg(k));
        if (has_line_break(v))
            return WriteResult::failure(QStringLiteral("der Wert von %1 enthält einen Zeilenumbruch").arg(key));
    }
    IniDoc d;
    if (const IniDoc* cur = load(file)) {
        d = *cur;
    } else if (QFileInfo::exists(file)) {
        return WriteResult::failure(QStringLiteral("%1: nicht lesbar").arg(file)); // there but unreadable (or not a file)
    }
    QList<std::pair<QString, QString>> stored;
    stored.reserve(keys.size());
    for (const auto& [k, v] : keys) stored.append({trim_ws(k), stored_form(v)});
    set_in_lines(d, sec, stored);
    const QString ck = cache_key(file);
    if (const auto m = g_memory.find(ck); m != g_memory.end()) {
        index_doc(d);
        *m = std::move(d);
        return {};
    }
    const auto mode = settings_file_holds_password(file) ? NewFileMode::OwnerOnly : NewFileMode::Default;
    if (WriteResult r = write_file_atomic(file, serialize(d), mode); !r) return r;
    // Serve later reads from what was just written.
    struct stat st;
    if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
        index_doc(d);
        d.sig = sig_of(st);
        g_cache.insert(ck, std::move(d));
    } else {
        g_cache.remove(ck);
    }
    return {};
}

} // namespace

QString INI_lesen(const QString& file, const QString& section, const QString& key)
{
    QMutexLocker lock(&g_mutex);
    const IniDoc* d = load(file);
    if (!d) return QString();
    const auto s = d->values.constFind(fold(trim_ws(section)));
    if (s == d->values.constEnd()) return QString();
    const auto v = s->constFind(fold(trim_ws(key)));
    if (v == s->constEnd()) return QString();
    return v->left(kMaxValue);
}

QString INI_schreiben(const QString& file, const QString& section, const QString& key, const QString& value)
{
    return ini_write(file, section, key, value) ? QStringLiteral("ok") : QStringLiteral("nok");
}

WriteResult ini_write(const QString& file, const QString& section, const QString& key, const QString& value)
{
    QMutexLocker lock(&g_mutex);
    return write_keys_locked(file, section, {{key, value}});
}

WriteResult ini_write_keys(const QString& file, const QString& section, const QList<std::pair<QString, QString>>& keys)
{
    QMutexLocker lock(&g_mutex);
    return write_keys_locked(file, section, keys);
}

bool ini_value_fits(const QString& value)
{
    return value.size() <= kMaxValue && !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) &&
           from_cp1252(to_cp1252(value)) == value;
}

qint16 ini_read_int16(const QString& file, const QString& section, const QString& key, qint16 current)
{
    const auto v = to_int16(Val(INI_lesen(file, section, key)));
    return v ? *v : current;
}

double ini_read_double(const QString& file, const QString& section, const QString& key)
{
    return Val(INI_lesen(file, section, key));
}

bool settings_file_holds_password(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    return name.compare(QLatin1String("KVL_Studio.INI"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("QW_WSFTP.INI"), Qt::CaseInsensitive) == 0;
}

ScopedIniText::ScopedIniText(const QString& file, const QByteArray& bytes)
    : key_(cache_key(file))
{
    IniDoc d;
    parse_text(d, bytes);
    QMutexLocker lock(&g_mutex);
    g_memory.insert(key_, std::move(d));
}

ScopedIniText::~ScopedIniText()
{
    QMutexLocker lock(&g_mutex);
    g_memory.remove(key_);
}

QByteArray ScopedIniText::bytes() const
{
    QMutexLocker lock(&g_mutex);
    return serialize(g_memory.value(key_));
}

void ini_forget(const QString& file)
{
    QMutexLocker lock(&g_mutex);
    g_cache.remove(cache_key(file));
}

} // namespace kvl
