// IR imports: an AMX and a Crestron file of 10,000 codes each, decoded and every code
// turned into its packet.
#include <benchmark/benchmark.h>

#include "studio/code_libraries/ir_import.h"
#include "studio/code_libraries/tests/ir_import_files.h"

namespace {

// Both library builders and the check in convert_all use this count, so changing it keeps them in
// step.
constexpr int kCodes = 10000;

QByteArray amx_library()
{
    QList<QByteArray> codes;
    codes.reserve(kCodes);
    for (int i = 0; i < kCodes; ++i) {
        kvl::test::AmxCode c;
        c.name = "Code " + QByteArray::number(i);
        c.key = i % 200;
        // 34 pairs over four slots, the last pause varying per code.
        c.values = {2250, 1125};
        // For 11 of the 32 values of k (0, 3, ... 30) the pause is 422, otherwise 140. With the
        // lead pair and the closing pair that makes the 34 pairs.
        for (int k = 0; k < 32; ++k) c.values << 140 << (k % 3 == 0 ? 422 : 140);
        c.values << 140 << 10000 + i % 1000;
        codes.append(kvl::test::amx_code(c));
    }
    return kvl::test::amx_file("Acme", "RC 1", "TV 1", "Benchmark", codes);
}

QByteArray crestron_library()
{
    QList<QByteArray> names;
    QList<QByteArray> records;
    for (int i = 1; i <= kCodes; ++i) {
        names.append("Code " + QByteArray::number(i));
        kvl::test::CrestronBlock k;
        // Keys run from 1 to 250 and then repeat: i = 249 gives 250, i = 250 gives 1. They stay
        // within the 250 names handed to crestron_file.
        k.key = i % 250 + 1;
        k.timings = {342, 171, 21, 64, 21, 1500 + i % 1000};
        k.index = QByteArray::fromHex("01");
        // The hex digits of the index bytes stay within 0 to 5, as many values as there are
        // timings; a further digit would need a further timing.
        for (int n = 0; n < 32; ++n) k.index.append(n % 3 == 0 ? char(0x23) : char(0x22));
        k.index.append(char(0x45));
        records.append(kvl::test::crestron_block(k));
    }
    return kvl::test::crestron_file(names.mid(0, 250), records);
}

void convert_all(benchmark::State& state, const kvl::IrImport& r)
{
    // The summed packet sizes give the conversions a result that is used, so they cannot be
    // optimised away. A run that yields fewer codes than expected is reported as an error instead
    // of a time.
    int bytes = 0;
    for (const kvl::IRC_Codesatz& c : r.codes) bytes += int(kvl::IR_Sendedaten_erstellen(c, 56).packet.size());
    benchmark::DoNotOptimize(bytes);
    if (r.codes.size() != kCodes || r.failed()) state.SkipWithError("not every code decoded");
}

void BM_AmxImport(benchmark::State& state)
{
    // Built before the loop, so the timing covers the import and the packets but not the making of
    // the file.
    const QByteArray file = amx_library();
    for (auto _ : state) convert_all(state, kvl::IR_AMXDatei_importieren(file, kCodes - 1, 3));
}
BENCHMARK(BM_AmxImport)->Unit(benchmark::kMillisecond);

void BM_CrestronImport(benchmark::State& state)
{
    const QByteArray file = crestron_library();
    for (auto _ : state) convert_all(state, kvl::IR_CrestronDatei_importieren(file, kCodes, 3));
}
BENCHMARK(BM_CrestronImport)->Unit(benchmark::kMillisecond);

} // namespace
