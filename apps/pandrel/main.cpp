#include <QApplication>

#include "apps/pandrel/pandrel_program.h"
#include "common/ui/qt_texts.h"

int main(int argc, char** argv)
{
    // Pages, popups and the toolbox place their own top-level windows, which Wayland does not
    // allow: under Wayland the designer runs through XWayland when it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pandrel"));
    QApplication::setApplicationVersion(kvl::pandrel_version());
    const kvl::GermanQtTexts german_qt_texts; // Qt's own dialogs speak German too

    kvl::PandrelProgram program;
    kvl::pandrel::MDIForm1::LoadOptions options;
    options.arguments = app.arguments().mid(1);
    if (!program.start(options))
        return 1;
    return app.exec();
}
