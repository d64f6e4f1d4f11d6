#include <QApplication>

#include "apps/korvex/korvex_program.h"
#include "common/ui/qt_texts.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvex"));
    QApplication::setApplicationVersion(kvl::korvex_version());
    const kvl::GermanQtTexts german_qt_texts; // Qt's own dialogs speak German too

    kvl::KorvexProgram program;
    kvl::MDIForm1::LoadOptions options;
    options.arguments = app.arguments().mid(1);
    if (!program.start(options))
        return 1;
    return app.exec();
}
