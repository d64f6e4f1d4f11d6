#pragma once
#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

#include "common/ui/text_registry.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kvl {

// A blue banner with a line of white text (program icons, splash and information boxes).
QPixmap banner_pixmap(int width, int height, const QString& line);
// The same banner from a picture drawn beforehand (a program's start should not wait for a
// large line of text to be drawn), drawn here when `file` holds no picture of that size.
// The picture file holds the pixels as they are (no decoder to load at start).
QPixmap banner_picture(const QString& file, int width, int height, const QString& line);
bool write_banner_picture(const QString& file, const QPixmap& banner);
// Places a window in the middle of the primary screen; `raise_twips` higher than the middle.
void centre_on_screen(QWidget* w, int raise_twips = 0);

// What a program's information box shows.
struct ProgramInfo {
    QString caption;          // design caption
    QString banner;           // text of the top picture
    QString product;          // program name beside the icon
    QStringList badges;       // grey words after the program name
    QString version;          // "major.minor.revision"
    QString exe_path;         // the program file: its date and path are shown
    QStringList credit_lines; // the four lines of the credit animation
};

// Program information: icon, version, program file date and path, and a credit animation
// behind a double click on the top picture. Only "ok" closes it. Numbered texts: caption 25,
// "Version =" 104, "ok" 60.
class ProgramInfoDialog : public QDialog {
    Q_OBJECT
public:
    ProgramInfoDialog(const ProgramInfo& info, const QIcon& icon, QWidget* parent = nullptr);

    QLabel* version_label() const { return version_; }
    QLabel* exe_date() const { return exe_date_; }
    QLabel* exe_path() const { return exe_path_; }
    QPushButton* ok_button() const { return ok_; }
    QWidget* credit_panel() const { return credit_panel_; }
    QLabel* top_picture() const { return top_picture_; }
    const QList<QLabel*>& credit_lines() const { return credit_lines_; }
    // The scroll every 15 ms and the single 10 s that ends the animation.
    QTimer* MarlindScroll() const { return scroll_timer_; }
    QTimer* Timer1() const { return credit_timer_; }
    // Double click on the top picture.
    void show_credits();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Sprachtexte_setzen() { texts_.apply(); }
    void scroll_tick();

    TextRegistry texts_;

    QLabel* top_picture_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* exe_date_ = nullptr;
    QLabel* exe_path_ = nullptr;
    QPushButton* ok_ = nullptr;
    QWidget* credit_panel_ = nullptr;
    QList<QLabel*> credit_lines_;
    QTimer* scroll_timer_ = nullptr;
    QTimer* credit_timer_ = nullptr;
};

} // namespace kvl
