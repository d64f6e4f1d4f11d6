// Settings file and record file throughput of the common library.
#include "common/atomic_file.h"
#include "common/cp1252.h"
#include "common/ini_file.h"
#include "common/picture_header.h"
#include "common/records.h"
#include "common/streamed_pictures.h"
#include "common/utilities.h"
#include "testing/hostile_files.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kvl;

namespace {

struct Key {
    QString section, key;
};

// The shipped settings template, or a generated one of 150 keys when it is missing.
QByteArray settings_template()
{
    QFile f(QStringLiteral(KVL_SOURCE_DIR "/data/Default.INI"));
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
    QByteArray out;
    for (int s = 0; s < 10; ++s) {
        out += "[SECTION_" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 15; ++k)
            out += "Key_" + QByteArray::number(k) + "=value " + QByteArray::number(s * 100 + k) + "\r\n";
        out += "\r\n";
    }
    return out;
}

QList<Key> keys_of(const QByteArray& ini)
{
    QList<Key> keys;
    QString section;
    for (const QByteArray& raw : ini.split('\n')) {
        const QString line = from_cp1252(raw).trimmed();
        if (line.startsWith('[')) {
            section = line.mid(1, line.indexOf(']') - 1);
        } else if (!section.isEmpty() && line.contains('=') && !line.startsWith(';')) {
            keys.append({section, line.left(line.indexOf('=')).trimmed()});
        }
    }
    return keys;
}

struct IniFixture {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("KVL_Studio.INI"));
    QList<Key> keys;
    IniFixture()
    {
        const QByteArray text = settings_template();
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        f.close();
        keys = keys_of(text);
    }
};

void BM_IniReadEveryKey(benchmark::State& state)
{
    IniFixture fx;
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) ini_forget(fx.file);
        for (const Key& k : fx.keys) benchmark::DoNotOptimize(INI_lesen(fx.file, k.section, k.key));
    }
    state.counters["keys"] = double(fx.keys.size());
    state.SetItemsProcessed(state.iterations() * fx.keys.size());
}
BENCHMARK(BM_IniReadEveryKey)->Arg(0)->Arg(1)->ArgName("parse_each_pass")->Unit(benchmark::kMicrosecond);

void BM_IniWriteOneKey(benchmark::State& state)
{
    IniFixture fx;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(INI_schreiben(fx.file, QStringLiteral("STUDIO_OPTIONS"), QStringLiteral("Top"),
                                               QString::number(++n)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IniWriteOneKey)->Unit(benchmark::kMicrosecond);

// n new keys of one section in one write, into the settings template (each pass starts from it).
void BM_IniWriteNewKeys(benchmark::State& state)
{
    IniFixture fx;
    const QByteArray text = settings_template();
    QList<std::pair<QString, QString>> keys;
    for (int i = 0; i < state.range(0); ++i)
        keys.append({QStringLiteral("Key_%1").arg(i), QStringLiteral("value %1").arg(i)});
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(fx.file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        ini_forget(fx.file);
        state.ResumeTiming();
        if (!ini_write_keys(fx.file, QStringLiteral("STUDIO_OPTIONS"), keys)) return state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniWriteNewKeys)->Arg(5000)->Arg(20000)->ArgName("keys")->Unit(benchmark::kMillisecond);

constexpr int kRecords = 1000;
constexpr int kRecordSize = 273;

QByteArray make_row(int i)
{
    RecordWriter w(kRecordSize);
    w.text(30, QStringLiteral("Funktion %1").arg(i)).u8(quint8(i)).u8(1).u8(40);
    w.raw(230, QByteArray(40, char(i))).i16(0).i16(qint16(i % 100)).skip(6);
    return w.bytes();
}

void BM_RecordFileWrite1000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.IRC"));
    for (auto _ : state) {
        QList<QByteArray> rows;
        rows.reserve(kRecords);
        for (int i = 1; i <= kRecords; ++i) rows.append(make_row(i));
        benchmark::DoNotOptimize(write_records_file(path, kRecordSize, rows));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordFileWrite1000)->Unit(benchmark::kMicrosecond);

void BM_RecordFileRead1000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.IRC"));
    QList<QByteArray> rows;
    for (int i = 1; i <= kRecords; ++i) rows.append(make_row(i));
    if (!write_records_file(path, kRecordSize, rows)) return state.SkipWithError("fixture not written");
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QByteArray& rec : read_all_records(path, kRecordSize)) {
            RecordReader r(rec);
            sum += r.text_trimmed(30).size() + r.u8() + r.u8() + r.u8();
            sum += r.raw(230).size() + r.i16() + r.i16();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordFileRead1000)->Unit(benchmark::kMicrosecond);

void BM_RecordByRecord1000(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RVP_BUTTON.DAT"));
    const bool write = state.range(0) != 0;
    QList<QByteArray> rows;
    for (int i = 1; i <= kRecords; ++i) rows.append(make_row(i));
    if (!write_records_file(path, kRecordSize, rows)) return state.SkipWithError("fixture not written");
    for (auto _ : state) {
        for (int n = 1; n <= kRecords; ++n) {
            if (write) benchmark::DoNotOptimize(write_record(path, kRecordSize, n, rows[n - 1]));
            else benchmark::DoNotOptimize(read_record(path, kRecordSize, n));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordByRecord1000)->Arg(0)->Arg(1)->ArgName("write")->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

void BM_AtomicWrite273k(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.bin"));
    const QByteArray data(kRecords * kRecordSize, 'x');
    for (auto _ : state) benchmark::DoNotOptimize(write_file_atomic(path, data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_AtomicWrite273k)->Unit(benchmark::kMicrosecond);

void BM_BuildRows1000(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 1; i <= kRecords; ++i) benchmark::DoNotOptimize(make_row(i));
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildRows1000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A folder of 16,000 files: one index answering a name it does not hold (its one listing),
// against find_file_nocase's listing for the same miss.
struct BigFolder {
    QTemporaryDir dir;
    BigFolder()
    {
        for (int i = 0; i < 16000; ++i) {
            QFile f(dir.filePath(QStringLiteral("Anderes_%1.txt").arg(i, 5, 10, QLatin1Char('0'))));
            f.open(QIODevice::WriteOnly);
        }
    }
};

BigFolder& big_folder()
{
    static BigFolder folder;
    return folder;
}

void BM_FolderIndexFirstMiss16000(benchmark::State& state)
{
    const QString path = big_folder().dir.path();
    for (auto _ : state) {
        const FolderIndex index(path);
        benchmark::DoNotOptimize(index.find(QStringLiteral("B_0_1.BMP")));
    }
}
BENCHMARK(BM_FolderIndexFirstMiss16000)->Unit(benchmark::kMillisecond);

void BM_FindFileNocaseMiss16000(benchmark::State& state)
{
    const QString path = big_folder().dir.path();
    for (auto _ : state)
        benchmark::DoNotOptimize(find_file_nocase(path, QStringLiteral("B_0_1.BMP")));
}
BENCHMARK(BM_FindFileNocaseMiss16000)->Unit(benchmark::kMillisecond);

// A GIF that claims 8000 x 30000 pixels and whose data ends at once, decoded row by row down to
// 200 x 150: the rows after its data ended are blank and only counted.
void BM_StreamedGifWhoseDataEndsAtOnce(benchmark::State& state)
{
    QBuffer file;
    file.setData(test::gif_with(8000, 30000, QByteArray()));
    file.open(QIODevice::ReadOnly);
    PictureHeader header = read_picture_header(file);
    mark_streamed_picture(file, header);
    if (!header.streamed)
        state.SkipWithError("not decoded row by row");
    for (auto _ : state) {
        QString why;
        benchmark::DoNotOptimize(decode_streamed_picture(file, header, QRect(QPoint(0, 0), header.own), QSize(200, 150), &why));
    }
}
BENCHMARK(BM_StreamedGifWhoseDataEndsAtOnce)->Unit(benchmark::kMillisecond);

} // namespace
