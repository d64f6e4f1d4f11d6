/*
 * Shows the FTP transfer windows modally and hands back the new reference text when they close.
 * FTP_Dummy builds its widgets, ties them to an AutoUpload machine and starts it, all in the
 * constructor; after that the machine's signals drive lamp, status, bar and counter, and its done
 * signal leads to finish(). DesignerFtpWindows makes a new window for each run, blocks in exec()
 * and must read the results while the window still exists.
 */
#include "designer/export/ui/upload_window.h"

#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "transfer/ftp_window_setup.h"
#include "transfer/ui/ftp_main_form.h"

#include <QDir>
#include <algorithm>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kvl {

FTP_Dummy::FTP_Dummy(const FtpUploadPresets& presets, const QString& user, const QString& password, int idle_limit_ms,
                     QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      machine_(std::make_unique<AutoUpload>(presets, user, password))
{
    // The limit is set before start() at the end of this constructor, so the machine has it from
    // its first step.
    machine_->set_idle_limit_ms(idle_limit_ms);
    setModal(true);
    auto* root = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    lamp_ = new QLabel(this);
    lamp_->setFixedSize(14, 14);
    status_ = new QLabel(QStringLiteral("Auto File-Transport-Protocol"), this);
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    line->addWidget(lamp_);
    line->addWidget(status_, 1);
    line->addWidget(cancel_);
    root->addLayout(line);
    auto* progress = new QHBoxLayout;
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: rgb(128,128,255); }"));
    counter_ = new QLabel(QStringLiteral("0 / 0"), this);
    progress->addWidget(bar_, 1);
    progress->addWidget(counter_);
    root->addLayout(progress);

    // The animation: a document moving from the computer to the system.
    animation_ = new QWidget(this);
    animation_->setFixedHeight(40);
    auto* computer = new QLabel(QStringLiteral("Computer"), animation_);
    auto* system = new QLabel(QStringLiteral("System"), animation_);
    computer->move(0, 12);
    // Stands 80 pixels short of the window's fixed width, which is the same 5760 twips; animate()
    // turns the document back 80 pixels before the right edge as well.
    system->move(twips_to_pixels(5760) - 80, 12);
    document_ = new QLabel(animation_);
    document_->setFixedSize(14, 18);
    document_->setStyleSheet(QStringLiteral("background: white; border: 1px solid black;"));
    document_->move(60, 10);
    // A hidden widget takes no room in the layout, so the uploading handler below has to refit the
    // height each time it shows or hides this one.
    animation_->hide();
    root->addWidget(animation_);
    animation_timer_ = new QTimer(this);
    animation_timer_->setInterval(100);
    connect(animation_timer_, &QTimer::timeout, this, &FTP_Dummy::animate);

    const QPoint at(twips_to_pixels(presets.FTP_Horz_Position), twips_to_pixels(presets.FTP_Vert_Position));
    move(at);
    setFixedWidth(twips_to_pixels(5760));
    show_lamp(AutoUpload::Lamp::Red);
    Sprachtexte_setzen();

    // The button has two roles. While the machine runs, a click only asks it to cancel, and the
    // window stays until done arrives; the button is disabled so that the request is made once.
    // After the end it closes the window.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (machine_->finished()) { // a failure shown: the user has read it
            QDialog::reject();
            return;
        }
        cancel_->setEnabled(false);
        machine_->cancel();
    });
    connect(machine_.get(), &AutoUpload::status_changed, status_, &QLabel::setText);
    connect(machine_.get(), &AutoUpload::lamp_changed, this, &FTP_Dummy::show_lamp);
    connect(machine_.get(), &AutoUpload::progress, this, [this](int percent, int done, int total) {
        bar_->setValue(percent);
        counter_->setText(QString::number(done) + QStringLiteral(" / ") + QString::number(total));
    });
    connect(machine_.get(), &AutoUpload::uploading, this, [this](bool on) {
        animation_->setVisible(on);
        on ? animation_timer_->start() : animation_timer_->stop();
        fit_height();
    });
    connect(machine_.get(), &AutoUpload::done, this, &FTP_Dummy::finish);
    // Started only after the connections above are made, so a signal emitted during start()
    // already finds its receiver.
    machine_->start();
    setWindowTitle(machine_->caption());
    // The files to send are known from the start: the counter says how many.
    counter_->setText(QStringLiteral("0 / ") + QString::number(machine_->files().size()));
}

FTP_Dummy::~FTP_Dummy() = default;

// Qt sends Escape and the close box through reject(). Ignoring it while the machine runs keeps
// exec() from returning in the middle of a transfer; once a failure is on show, Escape closes the
// window just as "ok" does.
void FTP_Dummy::reject()
{
    if (machine_->finished())
        QDialog::reject();
}

void FTP_Dummy::finish()
{
    // Success goes straight to the base class. The dialog's result code carries no meaning here,
    // since run_with_login() asks the machine instead.
    if (!machine_->failed()) {
        QDialog::reject();
        return;
    }
    // A failed transfer stays on the screen until the user has read what did not arrive.
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: #c00000;"));
    status_->setText(machine_->failure_text());
    cancel_->setText(QStringLiteral("ok"));
    // A click on "Abbrechen" may have disabled the button, and without this the failure could not
    // be confirmed with it.
    cancel_->setEnabled(true);
    cancel_->setFocus();
    fit_height();
}

void FTP_Dummy::fit_height()
{
    // The width is fixed: the height follows the wrapped status text at that width (adjustSize
    // measures the text at its unwrapped width and leaves the window too low).
    QLayout* l = layout();
    // Brings the layout up to date first, so that a status text or animation changed just before
    // is measured.
    l->activate();
    const int h = l->hasHeightForWidth() ? l->totalHeightForWidth(width()) : l->totalSizeHint().height();
    resize(width(), std::max(h, l->totalMinimumSize().height()));
}

// The radius of 7 is half the lamp's side of 14, which makes it a circle. A state other than green
// or yellow shows red.
void FTP_Dummy::show_lamp(AutoUpload::Lamp l)
{
    const char* colour = l == AutoUpload::Lamp::Green ? "#00ff00" : l == AutoUpload::Lamp::Yellow ? "#ffff00"
                                                                                                  : "#ff0000";
    lamp_->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(QLatin1String(colour)));
}

// Runs on each 100 ms timer tick while an upload is on. The document moves 80 twips to the right
// and, 80 pixels before the edge, jumps back to 180 twips.
void FTP_Dummy::animate()
{
    const int step = twips_to_pixels(80);
    int x = document_->x() + step;
    if (x >= animation_->width() - 80)
        x = twips_to_pixels(180);
    document_->move(x, document_->y());
}

DesignerFtpWindows::DesignerFtpWindows(const QString& program_folder, const QString& studio_ini, QWidget* parent)
    : program_folder_(program_folder), studio_ini_(studio_ini), parent_(parent)
{
}

// The login is read again on each call, so a changed settings file counts from the next upload.
QString DesignerFtpWindows::run(const FtpUploadPresets& presets)
{
    const FtpLogin login = ftp_login_settings(studio_ini_);
    return run_with_login(presets, login.user, login.password);
}

QString DesignerFtpWindows::run_with_login(const FtpUploadPresets& presets, const QString& user, const QString& password)
{
    FTP_Dummy window(presets, user, password, ftp_idle_limit_ms(studio_ini_), parent_);
    // The zero delay puts the call into the event loop that exec() starts, so the window is
    // already up; with the window as context, the call lapses if the window is gone.
    if (on_upload_shown)
        QTimer::singleShot(0, &window, [this, &window] { on_upload_shown(window); });
    window.exec();
    // Shown after the upload window has closed and whatever the outcome was, because a transfer
    // that ended well can still have left files out.
    if (const QString skipped = window.machine().skipped_note(); !skipped.isEmpty())
        PromptService::message(parent_, QDir::toNativeSeparators(trim_blanks(presets.FTP_local_LWPath)) +
                                            QStringLiteral(":\r\n") + skipped,
                               QStringLiteral("Auto File-Transport-Protocol"), QMessageBox::Warning);
    return window.machine().new_reference();
}

// The form takes its presets through public members, so they must all be set before exec(). The
// reference is read back however the window was closed.
QString DesignerFtpWindows::run(const FtpWindowPresets& p)
{
    FTP_MainForm window(parent_);
    window.FTP_local_LWPath = p.FTP_local_LWPath;
    window.FTP_File_Pattern = p.FTP_File_Pattern;
    window.FTP_ViewLwPath_Opt = p.FTP_ViewLwPath_Opt;
    window.FTP_Remote_IP = p.FTP_Remote_IP;
    window.FTP_Remote_PORT = p.FTP_Remote_PORT;
    window.FTP_RemoteUsername = p.FTP_RemoteUsername;
    window.FTP_RemotePassword = p.FTP_RemotePassword;
    window.FTP_KVL_Option = p.FTP_KVL_Option;
    // The form's field is a number, with -1 for true and 0 for false.
    window.FTP_KVLinitial_Mode = p.FTP_KVLinitial_Mode ? -1 : 0;
    // A quint8 holds 0 to 255, so only a preset in that range arrives unchanged.
    window.FTP_Splitt_Value = quint8(p.FTP_Splitt_Value);
    window.FTP_TransferEndDelay = float(p.FTP_TransferEndDelay);
    window.FTP_SmartRefDateTime = p.FTP_SmartRefDateTime;
    window.program_folder = program_folder_;
    window.studio_ini = studio_ini_;
    window.exec();
    return window.FTP_SmartNewRefDataTime();
}

} // namespace kvl
