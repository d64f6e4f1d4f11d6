// The studio's settings that become table sizes (KVL_Studio.INI read into the state, and the
// options dialog's values of them) and the
// code-table editors' models after a file was loaded into them: IR and RS-232 libraries,
// response tables (RIN) and EIB tables. Every cell the view may ask for is read.
#include "common/ini_file.h"
#include "fuzz/fuzz_support.h"
#include "studio/code_libraries/ir_table.h"
#include "studio/code_libraries/ir_table_model.h"
#include "studio/code_libraries/rs_table.h"
#include "studio/code_libraries/rs_table_model.h"
#include "studio/core/korvex_state.h"
#include "studio/core/program_options.h"
#include "studio/response_eib/eib_file.h"
#include "studio/response_eib/eib_table.h"
#include "studio/response_eib/eib_table_model.h"
#include "studio/response_eib/rin_file.h"
#include "studio/response_eib/rin_table.h"
#include "studio/response_eib/rin_table_model.h"
#include <QDir>
#include <cstdlib>
#include <algorithm>
#include <list>
#include <tuple>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// The cells of the first and last rows (a table may have 32,767), the headers, and one past the ends.
void read_cells(const QAbstractItemModel& m)
{
    const int rows = m.rowCount();
    const int cols = m.columnCount();
    check(rows >= 0 && cols >= 0);
    for (int c = 0; c < cols; ++c)
        m.headerData(c, Qt::Horizontal);
    for (int r = 0; r < rows; r = r == 40 && rows > 80 ? rows - 40 : r + 1)
        for (int c = 0; c < cols; ++c) {
            m.data(m.index(r, c), Qt::DisplayRole);
            m.data(m.index(r, c), Qt::EditRole);
        }
    check(!m.index(rows, 0).isValid() && !m.index(0, cols).isValid());
}

// The settings as the studio reads them at start; a folder key may not make folders here.
KorvexState settings(const QByteArray& ini_text)
{
    QByteArray safe;
    for (const QByteArray& line : ini_text.split('\n'))
        if (!line.toLower().contains("projects"))
            safe += line + '\n';
    KorvexState st;
    st.App_Pfad = QDir(fuzz::scratch_dir()).filePath(QStringLiteral("app"));
    QDir().mkpath(st.App_Pfad);
    st.INI_Datei = fuzz::scratch_file(QStringLiteral("app/KVL_Studio.INI"), safe);
    ini_forget(st.INI_Datei);
    read_folders_and_options(st);
    return st;
}

// A table as its constructor makes it, on the memory of an earlier run: a new table of 32,767
// rows each run took most of a run (fresh pages to fault in). The tables of the last few
// argument lists are kept, each beside a blank one that is copied over it.
template <class Table, class... Args>
Table& fresh(Args... args)
{
    struct Slot {
        std::tuple<Args...> key;
        Table blank;
        Table work;
    };
    static std::list<Slot> slots; // the most recent first
    const std::tuple<Args...> key(args...);
    const auto it = std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.key == key; });
    if (it != slots.end()) {
        slots.splice(slots.begin(), slots, it);
        slots.front().work = slots.front().blank;
        return slots.front().work;
    }
    // Both at once: a blank made in a later run would look like a leak of that run.
    if (slots.size() == 4)
        slots.pop_back();
    slots.push_front(Slot{key, Table(args...), Table(args...)});
    return slots.front().work;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t which = in.byte(); // bits 0-1: the table; bit 7: a row limit of 16 bits
    // The settings of the run before when the input kept them: reading them took a fifth of a run.
    static QByteArray last_ini;
    static KorvexState last_st;
    static bool have_last = false;
    const QByteArray ini_text = in.field();
    if (!have_last || ini_text != last_ini) {
        last_st = settings(ini_text);
        last_ini = ini_text;
        have_last = true;
    }
    const KorvexState& st = last_st;
    (void)Initial_Options(st); // the options dialog's opening
    // The port's row limit, as the port page hands it over. A table of thousands of rows takes
    // most of a run and shows nothing a few hundred do not: the whole range only with bit 7.
    const int wide_limit = in.int16();
    const int limit = which & 0x80 ? wide_limit : wide_limit % 256;
    const QString path = fuzz::scratch_file(QStringLiteral("table.bin"), in.rest());
    switch (which % 4) {
    case 0: {
        IrTable& table = fresh<IrTable>(int(st.ir.IRC_Array_Size));
        IrTableModel model(table);
        if (table.load(path))
            model.reload();
        check(model.rowCount() <= std::max<int>(st.ir.IRC_Array_Size, 0) + 1);
        read_cells(model);
        break;
    }
    case 1: {
        RsTable& table = fresh<RsTable>(limit, int(st.rs.RSC_Array_Size), int(st.rs.RSC_Prog_Tabplus));
        RsTableModel model(table);
        if (table.load(path))
            model.reload();
        read_cells(model);
        table.RS_Tabelle_erweitern(table.grid_rows() + 1);
        model.reload();
        read_cells(model);
        break;
    }
    case 2: {
        RinTable& table = fresh<RinTable>(limit);
        RinTableModel model(table);
        if (const auto load = RIN_Datei_laden(path, table.limit())) {
            check(int(load->rows.size()) <= table.limit());
            table.take_file(*load);
            model.reload();
        }
        read_cells(model);
        break;
    }
    case 3: {
        EibTable table;
        EibTableModel model(table);
        if (const auto load = EIB_Datei_laden(path)) {
            table.take_file(*load);
            model.reload();
        }
        read_cells(model);
        break;
    }
    }
    return 0;
}
