#include <QApplication>

#include "apps/tolvane/tolvane_program.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    // The window decides when the program ends (the filter window only hides).
    QApplication::setQuitOnLastWindowClosed(false);

    kvl::TolvaneProgram program;
    program.start(QApplication::arguments().mid(1));
    return QApplication::exec();
}
