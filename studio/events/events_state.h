#pragma once
#include <QtGlobal>

namespace kvl {

// Hand-over values of the macro and e-mail editors and lists, set by the studio before a
// window is shown and read after it closed.
struct EventsState {
    qint16 Makro_System_Nr = 0; // device number whose macros (and e-mail list) are worked on
    qint16 Makro_Nr = 0;        // 0..32000, 32001 start macro, 32002 end macro; -1 no free number
    qint16 Email_System_Nr = 0; // device number of the edited e-mail
    qint16 Email_Nr = 0;        // 0..32000; -1 no free number
};

// Macro and e-mail numbers.
constexpr int kMaxEventNumber = 32000;
constexpr qint16 kStartMacroNr = 32001;
constexpr qint16 kEndMacroNr = 32002;
constexpr qint16 kNoFreeNumber = -1;

} // namespace kvl
