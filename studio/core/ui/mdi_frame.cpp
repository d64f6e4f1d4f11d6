/*
 * Builds the outer window of the studio, brings the program up step by step and takes it down
 * again. The constructor only creates the window area and the status bar; load() then finds
 * folders, settings and language, checks for a second instance, shows the splash screen and
 * creates the main window inside the area. The state object passed in is held by reference and
 * shared with the main window, so what load() stores there must be set before that window is
 * built. Closing the splash applies the saved window placement, and closing the frame writes the
 * settings and lets the main window ask about unsaved changes.
 */
#include "studio/core/ui/mdi_frame.h"

#include <algorithm>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/ui/first_paint.h"
#include "common/ui/screen_fit.h"
#include "common/ui/language_ui.h"
#include "common/ui/status_fields.h"
#include "common/ui/task_check.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/single_instance.h"
#include "studio/core/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kvl {

QString korvex_version()
{
    return QStringLiteral("1.0.0");
}

// ---------------------------------------------------------------------------------------------
MDIForm1::MDIForm1(KorvexState& st, QWidget* parent)
    : QMainWindow(parent), st_(st)
{
    // Nothing here can fail or reads a file; all such work is left to load(), which can report
    // failure to its caller.
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral(" Kavelo Studio"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("mdi_area"));
    mdi_->setBackground(QColor(128, 128, 128));
    // The stretch of 1 gives the window area all spare height, while the status bar keeps its
    // fixed one.
    layout->addWidget(mdi_, 1);
    setCentralWidget(central);
    // Must run before the next line, which puts the bar it creates into the layout.
    build_status_bar();
    layout->addWidget(status_bar_);
}

MDIForm1::~MDIForm1() = default;

// Creates the fields of the bar with their sizes only. They have no layout: the fields on the
// right get their positions in place_status_fields(), which runs on each resize.
void MDIForm1::build_status_bar()
{
    status_bar_ = new QWidget(this);
    status_bar_->setObjectName(QStringLiteral("Picture3"));
    status_bar_->setFixedHeight(twips_to_pixels(345));
    status_bar_->setAutoFillBackground(true);
    QFont bold = status_bar_->font();
    bold.setBold(true);
    bold.setPointSizeF(8.25);
    status_bar_->setFont(bold);

    foot_frame_ = new QLabel(status_bar_);
    foot_frame_->setObjectName(QStringLiteral("MDI_FussFrame"));
    foot_frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    foot_frame_->resize(twips_to_pixels(5730), twips_to_pixels(345) - 2);

    // Widths are given in twips and turned into pixels here. The labels are children of the bar,
    // which deletes them.
    auto label = [this](const char* name, const QString& t, int width_tw, Qt::Alignment a = Qt::AlignLeft) {
        auto* l = new QLabel(t, status_bar_);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(a | Qt::AlignVCenter);
        l->resize(twips_to_pixels(width_tw), twips_to_pixels(345) - 4);
        return l;
    };
    info_label_ = new StatusTextLabel(status_bar_);
    info_label_->setObjectName(QStringLiteral("RS_Progr_InfoLabel"));
    info_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    info_label_->resize(twips_to_pixels(4000), twips_to_pixels(345) - 4);
    info_label_->move(twips_to_pixels(135), 2);
    ir_counter_ = label("IR_Main_ZaehlerLabel", QStringLiteral("0"), 250, Qt::AlignHCenter);
    set_text_colour(ir_counter_, QColor(0x80, 0x80, 0x80));
    rs_counter_ = label("RS_Main_ZaehlerLabel", QStringLiteral("0"), 250, Qt::AlignHCenter);
    set_text_colour(rs_counter_, QColor(0x80, 0x80, 0x80));
    rs232_led_ = make_led(status_bar_, QStringLiteral("RS232_Verbindung_LED"));
    com_label_ = label("COM_Label", QStringLiteral("COM"), 500);
    tcpip_led_ = make_led(status_bar_, QStringLiteral("TCPIP_Verbindung_LED"));
    ip_label_ = label("IP_Label", QStringLiteral("IP"), 300);
    link_data_ = label("Verbindung_Daten", QString(), 2000, Qt::AlignHCenter);
    ins_label_ = label("INS_Label", QStringLiteral("INS"), 420);
    num_label_ = label("NUM_Label", QStringLiteral("NUM"), 420);
    cap_label_ = label("CAP_Label", QStringLiteral("CAP"), 420);
    // Takes the three labels as pointers, so they have to exist by now.
    key_states_ = new KeyStateLabels(this, ins_label_, num_label_, cap_label_);
    lng_label_ = label("LNG_Label", QStringLiteral("DE"), 400);
    // Red with "DE" is the state without a language file. load() replaces the code and turns the
    // label green once a file is open.
    set_text_colour(lng_label_, Qt::red);
    // The panel covers the same stretch of the bar as the fields on the right, so it goes behind
    // them and they stay visible.
    foot_frame_->lower();
}

void MDIForm1::set_led(QLabel* led, bool on)
{
    // The namespace must be named: a plain set_led() would find this method itself and call it
    // without end.
    kvl::set_led(led, on);
}

void MDIForm1::set_key_states(bool insert, bool num, bool caps)
{
    key_states_->set(insert, num, caps);
}

// Keeps the right-hand fields at fixed distances from the right edge. With 15 twips to the pixel,
// a frame 1000 pixels wide gives W = 15000; ir_counter_ then goes to 15000 - 5685 = 9315 twips,
// which is pixel 621.
void MDIForm1::place_status_fields()
{
    const double W = double(width()) * kTwipsPerPixel;
    // In a narrow frame the fields keep their last places instead of being pushed over the status
    // text on the left.
    if (W <= 10000)
        return;
    auto at = [W](QWidget* w, int offset) { w->move(twips_to_pixels(W - offset), (w->parentWidget()->height() - w->height()) / 2); };
    at(ir_counter_, 5685);
    at(rs_counter_, 5430);
    at(rs232_led_, 5080);
    at(com_label_, 4930);
    at(tcpip_led_, 4430);
    at(ip_label_, 4260);
    at(link_data_, 3920);
    at(ins_label_, 1860);
    at(num_label_, 1420);
    at(cap_label_, 980);
    at(lng_label_, 500);
    foot_frame_->move(twips_to_pixels(W - 5800), 1);
    // The status text reaches up to the link fields.
    info_label_->resize(std::max(twips_to_pixels(4000), twips_to_pixels(W - 5800) - twips_to_pixels(135)), info_label_->height());
}

void MDIForm1::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    place_status_fields();
}

QWidget* MDIForm1::splash() const
{
    return splash_;
}

// Returns false when another instance is running or the main window cannot load. The steps build
// on each other: the settings file is looked for in the program folder, the language file is named
// in the settings, and the command line decides whether there is a splash.
bool MDIForm1::load(const LoadOptions& o)
{
    report_first_paint_when_asked();
    // 1. restored size
    resize(twips_to_pixels(11500), twips_to_pixels(10500));
    // 2. program folder and settings file
    st_.App_Pfad = o.app_path.isEmpty() ? App_Pfad() : o.app_path;
    st_.INI_Datei = path_join(st_.App_Pfad, QStringLiteral("KVL_Studio.INI"));
    // 3. language file
    const QString lng = trim_blanks(INI_lesen(st_.INI_Datei, QStringLiteral("LANGUAGE"), QStringLiteral("FILE")));
    // With no entry or a file that cannot be opened, loading goes on and the label keeps its red
    // "DE".
    if (!lng.isEmpty() && Sprachdatei_oeffnen(path_join(st_.App_Pfad, lng))) {
        lng_label_->setText(Sprachdatei_Code());
        set_text_colour(lng_label_, QColor(0x00, 0x80, 0x00));
    }
    // 4. command line
    st_.Kommandozeile = command_line_project(o.arguments);
    // 5. second instance
    if (o.single_instance) {
        guard_ = Task_Check(trim_blanks(windowTitle()), QStringLiteral(" already is loaded !"), QStringLiteral("korvex"),
                            this);
        // No guard means that the start is refused. This is asked before the splash and the main
        // window exist, so a second start builds neither of them.
        if (!guard_)
            return false;
        // The designer's studio button asks for the frame.
        connect(guard_, &SingleInstance::raise_requested, this, [this] {
            // The frame may be minimised or behind other windows, so it is shown, lifted and given
            // the focus.
            showMaximized();
            raise();
            activateWindow();
        });
    }
    // 6. centre
    centre_on_screen(this);
    // 7. the device link is created by the program and opened on demand.
    // 8. splash screen
    if (st_.Kommandozeile.isEmpty() && o.splash) {
        // It has no parent, because the frame is not visible yet. It deletes itself when closed.
        auto* s = new KVL_Studio_StartScreen(nullptr, path_join(st_.App_Pfad, QStringLiteral("KVL_Studio_Start.pic")));
        s->setAttribute(Qt::WA_DeleteOnClose);
        splash_ = s;
        connect(s, &KVL_Studio_StartScreen::closed, this, [this] {
            // closed() is emitted from the close event, before the splash is deleted, so splash()
            // never hands out a pointer to a dead window.
            splash_ = nullptr;
            apply_saved_placement();
        });
        s->show();
        // The frame is shown after the load; without a window manager that keeps topmost windows
        // above, the splash would end up behind it.
        QTimer::singleShot(0, s, &QWidget::raise);
        // Drawn now, before the main window is built behind it: the first thing a user sees.
        QGuiApplication::sync();
        // Waits at most 150 ms, so a display that is slow to paint cannot hold up the start.
        s->wait_until_drawn(150);
    }
    // 9. the main window (its icon drawn after the splash, which is the first thing shown)
    setWindowIcon(QIcon(banner_pixmap(32, 32, QStringLiteral("K"))));
    main_form_ = new KVL_Studio_Mainform(st_, *this);
    // Without a frame of its own and maximised, the main window fills the area and looks like part
    // of the frame.
    main_sub_ = mdi_->addSubWindow(main_form_, Qt::FramelessWindowHint);
    main_sub_->setObjectName(QStringLiteral("KVL_Studio_Mainform_window"));
    // The menus are made by the main window but shown by the frame, which takes over the ownership
    // of the bar.
    setMenuBar(main_form_->menu_bar());
    main_sub_->showMaximized();
    if (!main_form_->load()) {
        if (splash_)
            splash_->close();
        return false;
    }
    return true;
}

// Brings back what write_settings() stored: 0 is a normal window, 1 a minimised one, and any other
// value shows it maximised. Only the normal case uses the stored position and size.
void MDIForm1::apply_saved_placement()
{
    const auto& o = st_.Studio_Opt;
    if (o.WindowState == 0) {
        showNormal();
        // A missing or tiny stored size would give a window nobody can grab, so width and height
        // are at least 100 pixels.
        QRect saved(twips_to_pixels(o.Left), twips_to_pixels(o.Top), std::max(twips_to_pixels(o.Width), 100),
                    std::max(twips_to_pixels(o.Height), 100));
        // Asked within the screen it will stand on: a window manager asked for more than its screen
        // holds may take the whole screen (and the rule would fit it afterwards anyway).
        const QMargins frame = expected_frame(this);
        if (QScreen* s = QGuiApplication::screenAt(saved.marginsAdded(frame).center())) {
            const QRect room = s->availableGeometry().marginsRemoved(frame);
            // The size is cut first. If the window were larger than the room, the upper limit in
            // the clamps below would lie under the lower one, which std::clamp does not allow.
            saved.setSize(saved.size().boundedTo(room.size()));
            // QRect::right() is the last pixel inside, hence the + 1. In a room from 0 to 1919, a
            // window 800 wide may start at 1919 + 1 - 800 = 1120 at most and then ends exactly at
            // the edge.
            saved.moveLeft(std::clamp(saved.left(), room.left(), room.right() + 1 - saved.width()));
            saved.moveTop(std::clamp(saved.top(), room.top(), room.bottom() + 1 - saved.height()));
        }
        setGeometry(saved);
    } else if (o.WindowState == 1) {
        showMinimized();
    } else {
        showMaximized();
    }
}

void MDIForm1::write_settings()
{
    // After a failed start the values in memory may not be the user's own, so the settings file is
    // left alone.
    if (st_.Init_Fehler != 0)
        return;
    // Minimised is asked first, because a window can be minimised and maximised at the same time.
    const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    // geometry() leaves out the window frame, just as setGeometry() does when the placement is
    // restored. With the frame included, a normal window would shift a little at each start.
    const QRect g = geometry();
    const WriteResult r =
        Einstellungen_speichern(st_, state, double(g.top()) * kTwipsPerPixel, double(g.left()) * kTwipsPerPixel,
                                double(g.height()) * kTwipsPerPixel, double(g.width()) * kTwipsPerPixel);
    if (!r) {
        // Reported, but the program still ends: no project data is lost by it.
        const QString t = QStringLiteral("Einstellungen nicht gespeichert: ") + r.error();
        info_label_->setText(t);
        qWarning().noquote() << t;
    }
}

void MDIForm1::closeEvent(QCloseEvent* e)
{
    // Query-unload: settings first, then the main window's save question. A save that
    // fails there keeps the studio open with its project.
    write_settings();
    // The main window is missing when load() stopped before creating it; there is nothing to save
    // then.
    if (main_form_ && !main_form_->save_question()) {
        e->ignore();
        return;
    }
    // Only a close that really goes through gets here, so receivers of the signal need not expect
    // the studio to stay open.
    Q_EMIT closing();
    if (splash_)
        splash_->close();
    // Comes after the save question, which still needs the texts of the language file.
    Sprachdatei_schliessen();
    e->accept();
}

// ---------------------------------------------------------------------------------------------
int KVL_Studio_StartScreen::banner_width()
{
    // Follows the width of 7500 twips set in the constructor, less 20 pixels; at 15 twips to the
    // pixel that is 500 - 20 = 480. A change of one width needs the other changed too.
    return twips_to_pixels(7500) - 20;
}

KVL_Studio_StartScreen::KVL_Studio_StartScreen(QWidget* parent, const QString& banner_file)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("KVL_Studio_StartScreen"));
    // The splash must not take the keyboard from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(twips_to_pixels(7500), twips_to_pixels(4755));
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(banner_picture(banner_file, banner_width(), kBannerHeight, banner_line()));
    layout->addWidget(banner);
    auto* product = new QLabel(QStringLiteral("Konfiguration und Test von Kavelo-Systemen"), this);
    product->setObjectName(QStringLiteral("lblProductName"));
    layout->addWidget(product);
    version_label_ = new QLabel(QStringLiteral("Version ") + korvex_version(), this);
    version_label_->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(version_label_);
    company_label_ = new QLabel(QStringLiteral("Kavelo"), this);
    company_label_->setObjectName(QStringLiteral("lblCompany"));
    layout->addWidget(company_label_);
    layout->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("ok"), this);
    ok_->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok_, 0, Qt::AlignRight);
    // Runs after all labels are created, since findChildren() finds only those present now. A
    // label added later would need its own filter.
    for (QLabel* l : findChildren<QLabel*>())
        l->installEventFilter(this);
    connect(ok_, &QPushButton::clicked, this, &QWidget::close);
    timer_ = new QTimer(this);
    // Fires once, 4 seconds after construction, and closes the splash if the user has not done so.
    timer_->setSingleShot(true);
    timer_->setInterval(4000);
    connect(timer_, &QTimer::timeout, this, &QWidget::close);
    timer_->start();
    Sprachtexte_setzen();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centred on the free area of the primary screen and then moved up by 900 twips.
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2 - twips_to_pixels(900));
    }
}

void KVL_Studio_StartScreen::Sprachtexte_setzen()
{
    // The splash screen carries no numbered texts.
}

// White with its border, painted here: a style sheet would cost the first window its start.
void KVL_Studio_StartScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(0x00, 0x00, 0x60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    // Painting happens many times, but drawn() is sent for the first one only; wait_until_drawn()
    // also reads the flag.
    if (!drawn_) {
        drawn_ = true;
        Q_EMIT drawn();
    }
}

// On a window system the splash is drawn when the server exposes it, after a round trip;
// user input waits until then.
void KVL_Studio_StartScreen::wait_until_drawn(int ms)
{
    // A splash already painted sends no second signal and a hidden one is not painted, so waiting
    // would just use up the whole time.
    if (drawn_ || !isVisible())
        return;
    QEventLoop loop;
    // Queued, so the loop ends after the paint event has finished and not in the middle of it. The
    // loop is also the context of the timer below, so a timeout that comes after the loop is gone
    // does nothing.
    connect(this, &KVL_Studio_StartScreen::drawn, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void KVL_Studio_StartScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // With the focus on the button, the space bar presses it; keys the button does not use are
    // passed up to keyPressEvent(), which closes the splash as well.
    ok_->setFocus();
}

void KVL_Studio_StartScreen::keyPressEvent(QKeyEvent*)
{
    close();
}

void KVL_Studio_StartScreen::mousePressEvent(QMouseEvent*)
{
    close();
}

bool KVL_Studio_StartScreen::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(watched)) {
        // The close waits for the next turn of the event loop, so the label's own mouse event is
        // over before its window goes. Returning true ends the event here.
        QTimer::singleShot(0, this, &QWidget::close);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void KVL_Studio_StartScreen::closeEvent(QCloseEvent* e)
{
    // Button, key, mouse and timer can all ask for a close. The flag lets closed() out once, so
    // the frame's placement is not applied a second time.
    if (!closed_) {
        closed_ = true;
        timer_->stop();
        Q_EMIT closed();
    }
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------
namespace {
// A free function because its result goes to the base class constructor, which runs before any
// part of the dialog itself exists.
ProgramInfo studio_info(const KorvexState& st)
{
    ProgramInfo info;
    info.caption = QStringLiteral(" Programm Info");
    info.banner = QStringLiteral("Kavelo");
    info.product = QStringLiteral("Kavelo Studio");
    info.badges = {QStringLiteral("EIB"), QStringLiteral("BIDI")};
    // The version held in the state wins; the built-in one is used only while that is empty.
    info.version = st.Programm_Version.isEmpty() ? korvex_version() : st.Programm_Version;
    info.exe_path = path_join(st.App_Pfad, QStringLiteral("korvex"));
    info.credit_lines = {QStringLiteral("Kavelo Studio"), QStringLiteral("Konfiguration und Test"),
                         QStringLiteral("von Kavelo-Systemen"), QStringLiteral("Kavelo")};
    return info;
}
} // namespace

KVL_Studio_Impressum::KVL_Studio_Impressum(const KorvexState& st, const QIcon& icon, QWidget* parent)
    : ProgramInfoDialog(studio_info(st), icon, parent)
{
    setObjectName(QStringLiteral("KVL_Studio_Impressum"));
}

} // namespace kvl
