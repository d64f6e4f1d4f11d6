#include "common/language.h"

#include "common/cp1252.h"
#include "common/regular_file.h"
#include "common/text_utils.h"
#include "common/utilities.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>

namespace kvl {

namespace {

constexpr int kRecord = 83;
constexpr int kTextWidth = 80;

struct LanguageState {
    QMutex mutex;
    std::unique_ptr<QIODevice> file; // open while a language file is accepted
    QString code = QStringLiteral("DE");
};

LanguageState& state()
{
    static LanguageState s;
    return s;
}

void close_locked(LanguageState& s)
{
    s.file.reset();
    s.code = QStringLiteral("DE");
}

// Takes the open file when its header names a language file of ours.
bool accept_locked(LanguageState& s, std::unique_ptr<QIODevice> f)
{
    QByteArray head = f->read(kTextWidth);
    if (head.size() < kTextWidth) head.append(QByteArray(kTextWidth - head.size(), ' '));
    const QString text = trim_blanks(from_cp1252(head)).toUpper();
    if (!text.startsWith(QLatin1String("ID=KVLLANGUAGE")) || !text.contains(QLatin1String("REF=KORVEX")) ||
        !text.contains(QLatin1String("V=1.00.000")))
        return false;
    const qsizetype lng = text.indexOf(QLatin1String("LNG="));
    s.code = lng >= 0 ? text.mid(lng + 4, 2) : text.mid(3, 2);
    s.file = std::move(f);
    return true;
}

} // namespace

bool Sprachdatei_oeffnen(const QString& path)
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    close_locked(s);
    const QString p = trim_blanks(path);
    if (Datei_existiert(p) == 0) return false;
    // The file as found, also when its name differs in case from the settings.
    QString found = QString(p).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!QFileInfo(found).isFile()) found = find_file_nocase(Pfad_aus_Dateipfad(p), Dateiname_aus_Pfad(p));
    auto f = std::make_unique<QFile>();
    if (!open_regular_file(*f, found)) return false;
    return accept_locked(s, std::move(f));
}

bool open_language_bytes(const QByteArray& bytes)
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    close_locked(s);
    auto b = std::make_unique<QBuffer>();
    b->setData(bytes);
    b->open(QIODevice::ReadOnly);
    return accept_locked(s, std::move(b));
}

void Sprachdatei_schliessen()
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    close_locked(s);
}

bool Sprachdatei_offen()
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.file != nullptr;
}

QString Sprachdatei_Code()
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    return s.code;
}

QString Sprachtext_lesen(int n)
{
    LanguageState& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.file || n < 1) return QString();
    if (s.file->size() / kRecord < n) return QString();
    if (!s.file->seek(qint64(n - 1) * kRecord)) return QString();
    const QByteArray b = s.file->read(kTextWidth);
    return trim_blanks(from_cp1252(b));
}

QString text(int n, const QString& german)
{
    const QString t = Sprachtext_lesen(n);
    return t.isEmpty() ? german : t;
}

} // namespace kvl
