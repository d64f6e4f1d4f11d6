#include <QApplication>
#include <QMainWindow>

#include "common/ui/qt_texts.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pandrel");
    const kvl::GermanQtTexts german_qt_texts; // Qt's own dialogs speak German too
    QMainWindow frame;
    frame.setWindowTitle("Pandrel");
    frame.resize(1024, 700);
    frame.show();
    return app.exec();
}
