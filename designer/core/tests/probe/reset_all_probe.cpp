// Helper process of the element-file kill test: opens the panel files of the folder given
// and, until it is killed, changes every record of the button and slider files at once, as
// resetting all elements does: every state and value to 1, then back to 0 ("ready" on
// stdout once the files are open). The two images are made once, so nearly all the time
// goes into the whole-file writes.
#include "designer/core/element_operating.h"
#include "designer/core/panel_files.h"

#include <cstdio>

using namespace kvl;

namespace {

template <typename Record, typename Set>
QByteArray image(RecordFile& file, Set set)
{
    QByteArray all = file.read_all();
    const int size = file.record_size();
    for (qsizetype at = 0; at + size <= all.size(); at += size) {
        Record r = Record::read(all.mid(at, size));
        set(r);
        all.replace(at, size, r.write().left(size).leftJustified(size, '\0'));
    }
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    PanelFiles files;
    if (!files.open(QString::fromLocal8Bit(argv[1])).ok())
        return 3;
    RecordFile& buttons = files.Datei_Tasten();
    RecordFile& sliders = files.Datei_Regler();
    const QByteArray buttons_on = image<TASTE_Typ>(buttons, [](TASTE_Typ& t) { t.State = 1; });
    const QByteArray sliders_on = image<REGLER_Typ>(sliders, [](REGLER_Typ& r) { r.Value = 1; });
    const QByteArray buttons_off = image<TASTE_Typ>(buttons, [](TASTE_Typ& t) { t.State = 0; });
    const QByteArray sliders_off = image<REGLER_Typ>(sliders, [](REGLER_Typ& r) { r.Value = 0; });
    // The real reset once, so it is known to give the image written below.
    if (!reset_all_elements(files).ok() || buttons.read_all() != buttons_off || sliders.read_all() != sliders_off)
        return 4;
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        if (!buttons.update_all(buttons_on).ok() || !sliders.update_all(sliders_on).ok() ||
            !buttons.update_all(buttons_off).ok() || !sliders.update_all(sliders_off).ok())
            return 5;
    }
}
