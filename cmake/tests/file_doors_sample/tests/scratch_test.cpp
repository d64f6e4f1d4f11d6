// Tests write and read scratch files as they like.
#include <QFile>

void scratch(const QString& a, const QString& b)
{
    QFile::copy(a, b);
    QImage picture(a);
}
