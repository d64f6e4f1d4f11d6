#pragma once
// Rows and packets shared by the IR tests.
#include <QByteArray>
#include <QString>

#include "studio/code_libraries/port_file.h"

namespace kvl::test {

// The worked example: carrier 38 kHz, mode 0, slots (9000, 4500), (560, 560), (560, 1690),
// (560, 0), four repeats, repeat pause 40 ms, index "01213": 49 bytes with checksum DE.
inline QByteArray worked_example_packet()
{
    return QByteArray::fromHex("31DE0600FFFF052600"
                               "32024600D300"
                               "00000000000000000000"
                               "6504460046004600"
                               "0000000000000000"
                               "040428"
                               "3031323133");
}

// A row holding `data` as its code, in a set of `count` rows at position `index`.
inline Port_Zeile code_row(const QString& name, const QByteArray& data, quint8 index = 1, quint8 count = 1)
{
    Port_Zeile z = Port_Zeile::filled(name, data);
    z.Index_Gruppe = index;
    z.Menge_Nr = count;
    z.Datenlaenge = quint8(data.size());
    return z;
}

} // namespace kvl::test
