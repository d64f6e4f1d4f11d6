// The yardstick of the start-up benchmark: a plain Qt Widgets program that shows one
// label, with the same first-paint report as the programs.
#include <QApplication>
#include <QLabel>

#include "common/ui/first_paint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvl::report_first_paint_when_asked();
    QLabel label(QStringLiteral("Hallo"));
    label.resize(400, 300);
    label.show();
    return app.exec();
}
