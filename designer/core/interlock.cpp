/*
 * Converts a button group between its text form and a list of IDs. Text built from positive IDs
 * reads back as the same list.
 */
#include "designer/core/interlock.h"

#include "common/vb_number.h"

#include <algorithm>
#include <limits>

namespace kvl {

QList<qint32> parse_interlock_list(const QString& list)
{
    QList<qint32> ids;
    qint64 number = 0;
    bool digits = false;
    for (const QChar c : list) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Longer numbers than any ID saturate instead of wrapping.
            number = std::min<qint64>(number * 10 + (c.unicode() - '0'), qint64(1) << 40);
            digits = true;
        } else if (c == QLatin1Char(';')) {
            // The cap of 2^40 lies above the qint32 range, so a saturated number is dropped here,
            // not cut down to a wrong ID.
            if (digits && number > 0 && number <= std::numeric_limits<qint32>::max())
                ids.append(qint32(number));
            number = 0;
            digits = false;
        }
    }
    return ids;
}

QString interlock_list_text(const QList<qint32>& ids)
{
    QString s;
    for (const qint32 id : ids)
        s += QString::number(id) + QLatin1Char(';');
    return s;
}

bool has_interlock(const QString& list)
{
    return Val(list) != 0;
}

} // namespace kvl
