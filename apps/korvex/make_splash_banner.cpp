// Draws the banner of the studio's splash screen into the program folder, so the studio
// shows it without drawing its large line of text at every start.
// Usage: kvl_make_splash_banner <picture file>
#include <QGuiApplication>
#include <cstdio>

#include "common/ui/program_info.h"
#include "studio/core/ui/mdi_frame.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture file>\n", argv[0]);
        return 2;
    }
    using kvl::KVL_Studio_StartScreen;
    const QPixmap pm = kvl::banner_pixmap(KVL_Studio_StartScreen::banner_width(), KVL_Studio_StartScreen::kBannerHeight,
                                          KVL_Studio_StartScreen::banner_line());
    if (!kvl::write_banner_picture(QString::fromLocal8Bit(argv[1]), pm)) {
        std::fprintf(stderr, "%s: not written\n", argv[1]);
        return 1;
    }
    return 0;
}
