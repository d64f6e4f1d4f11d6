#include "studio/core/ui/mdi_frame.h"

#include <algorithm>

#include "common/ini_file.h"
#include "common/language.h"
#include "common/program_folders.h"
#include "common/text_utils.h"
#include "common/ui/language_ui.h"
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

namespace {

int px(double twips)
{
    return int(twips / kTwipsPerPixel);
}

void centre(QWidget* w)
{
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.left() + (r.width() - w->width()) / 2, r.top() + (r.height() - w->height()) / 2);
    }
}

QPixmap banner_pixmap(int w, int h, const QString& line)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0, 40, 120));
    g.setColorAt(1, QColor(70, 140, 220));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(std::max(8, h / 3));
    p.setFont(f);
    p.drawText(pm.rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, line);
    return pm;
}

} // namespace

QString korvex_version()
{
    return QStringLiteral("1.0.0");
}

// ---------------------------------------------------------------------------------------------
MDIForm1::MDIForm1(KorvexState& st, QWidget* parent)
    : QMainWindow(parent), st_(st)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral(" Kavelo Studio"));
    setWindowIcon(QIcon(banner_pixmap(32, 32, QStringLiteral("K"))));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("mdi_area"));
    mdi_->setBackground(QColor(128, 128, 128));
    layout->addWidget(mdi_, 1);
    setCentralWidget(central);
    build_status_bar();
    layout->addWidget(Picture3);
    qApp->installEventFilter(this);
}

MDIForm1::~MDIForm1()
{
    qApp->removeEventFilter(this);
}

void MDIForm1::build_status_bar()
{
    Picture3 = new QWidget(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setFixedHeight(px(345));
    Picture3->setAutoFillBackground(true);
    QFont bold = Picture3->font();
    bold.setBold(true);
    bold.setPointSizeF(8.25);
    Picture3->setFont(bold);

    MDI_FussFrame = new QLabel(Picture3);
    MDI_FussFrame->setObjectName(QStringLiteral("MDI_FussFrame"));
    MDI_FussFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MDI_FussFrame->resize(px(5730), px(345) - 2);

    auto label = [this](const char* name, const QString& t, int width_tw, Qt::Alignment a = Qt::AlignLeft) {
        auto* l = new QLabel(t, Picture3);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(a | Qt::AlignVCenter);
        l->resize(px(width_tw), px(345) - 4);
        return l;
    };
    RS_Progr_InfoLabel = label("RS_Progr_InfoLabel", QString(), 4000);
    RS_Progr_InfoLabel->move(px(135), 2);
    IR_Main_ZaehlerLabel = label("IR_Main_ZaehlerLabel", QStringLiteral("0"), 250, Qt::AlignHCenter);
    IR_Main_ZaehlerLabel->setStyleSheet(QStringLiteral("color: grey;"));
    RS_Main_ZaehlerLabel = label("RS_Main_ZaehlerLabel", QStringLiteral("0"), 250, Qt::AlignHCenter);
    RS_Main_ZaehlerLabel->setStyleSheet(QStringLiteral("color: grey;"));
    RS232_Verbindung_LED = new QLabel(Picture3);
    RS232_Verbindung_LED->setObjectName(QStringLiteral("RS232_Verbindung_LED"));
    RS232_Verbindung_LED->setFixedSize(10, 10);
    COM_Label = label("COM_Label", QStringLiteral("COM"), 500);
    TCPIP_Verbindung_LED = new QLabel(Picture3);
    TCPIP_Verbindung_LED->setObjectName(QStringLiteral("TCPIP_Verbindung_LED"));
    TCPIP_Verbindung_LED->setFixedSize(10, 10);
    IP_Label = label("IP_Label", QStringLiteral("IP"), 300);
    Verbindung_Daten = label("Verbindung_Daten", QString(), 2000, Qt::AlignHCenter);
    INS_Label = label("INS_Label", QStringLiteral("INS"), 420);
    NUM_Label = label("NUM_Label", QStringLiteral("NUM"), 420);
    CAP_Label = label("CAP_Label", QStringLiteral("CAP"), 420);
    INS_Label->hide();
    NUM_Label->hide();
    CAP_Label->hide();
    LNG_Label = label("LNG_Label", QStringLiteral("DE"), 400);
    LNG_Label->setStyleSheet(QStringLiteral("color: red;"));
    set_led(RS232_Verbindung_LED, false);
    set_led(TCPIP_Verbindung_LED, false);
    MDI_FussFrame->lower();
}

void MDIForm1::set_led(QLabel* led, bool on)
{
    led->setStyleSheet(QStringLiteral("border-radius: 5px; border: 1px solid #404040; background: %1;")
                           .arg(on ? QStringLiteral("#00FF00") : QStringLiteral("#FF0000")));
}

void MDIForm1::set_key_states(bool insert, bool num, bool caps)
{
    insert_ = insert;
    num_ = num;
    caps_ = caps;
    INS_Label->setVisible(insert);
    NUM_Label->setVisible(num);
    CAP_Label->setVisible(caps);
}

void MDIForm1::place_status_fields()
{
    const double W = double(width()) * kTwipsPerPixel;
    if (W <= 10000)
        return;
    auto at = [W](QWidget* w, int offset) { w->move(px(W - offset), (w->parentWidget()->height() - w->height()) / 2); };
    at(IR_Main_ZaehlerLabel, 5685);
    at(RS_Main_ZaehlerLabel, 5430);
    at(RS232_Verbindung_LED, 5080);
    at(COM_Label, 4930);
    at(TCPIP_Verbindung_LED, 4430);
    at(IP_Label, 4260);
    at(Verbindung_Daten, 3920);
    at(INS_Label, 1860);
    at(NUM_Label, 1420);
    at(CAP_Label, 980);
    at(LNG_Label, 500);
    MDI_FussFrame->move(px(W - 5800), 1);
    // The status text reaches up to the link fields.
    RS_Progr_InfoLabel->resize(std::max(px(4000), px(W - 5800) - px(135)), RS_Progr_InfoLabel->height());
}

void MDIForm1::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    place_status_fields();
}

bool MDIForm1::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (!k->isAutoRepeat() && static_cast<QWidget*>(watched)->window() == this) {
            if (k->key() == Qt::Key_Insert)
                set_key_states(!insert_, num_, caps_);
            else if (k->key() == Qt::Key_NumLock)
                set_key_states(insert_, !num_, caps_);
            else if (k->key() == Qt::Key_CapsLock)
                set_key_states(insert_, num_, !caps_);
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

QWidget* MDIForm1::splash() const
{
    return splash_;
}

bool MDIForm1::load(const LoadOptions& o)
{
    // 1. restored size
    resize(px(11500), px(10500));
    // 2. program folder and settings file
    st_.App_Pfad = o.app_path.isEmpty() ? App_Pfad() : o.app_path;
    st_.INI_Datei = path_join(st_.App_Pfad, QStringLiteral("KVL_Studio.INI"));
    // 3. language file
    const QString lng = trim_blanks(INI_lesen(st_.INI_Datei, QStringLiteral("LANGUAGE"), QStringLiteral("FILE")));
    if (!lng.isEmpty() && Sprachdatei_oeffnen(path_join(st_.App_Pfad, lng))) {
        LNG_Label->setText(Sprachdatei_Code());
        LNG_Label->setStyleSheet(QStringLiteral("color: #008000;"));
    }
    // 4. command line
    st_.Kommandozeile = command_line_project(o.arguments);
    // 5. second instance
    if (o.single_instance) {
        guard_ = Task_Check(trim_blanks(windowTitle()), QStringLiteral(" already is loaded !"), QStringLiteral("korvex"),
                            this);
        if (!guard_)
            return false;
    }
    // 6. centre
    centre(this);
    // 7. the device link is created by the program and opened on demand.
    // 8. splash screen
    if (st_.Kommandozeile.isEmpty() && o.splash) {
        auto* s = new KVL_Studio_StartScreen(nullptr);
        s->setAttribute(Qt::WA_DeleteOnClose);
        splash_ = s;
        connect(s, &KVL_Studio_StartScreen::closed, this, [this] {
            splash_ = nullptr;
            apply_saved_placement();
        });
        s->show();
        // The frame is shown after the load; without a window manager that keeps topmost windows
        // above, the splash would end up behind it.
        QTimer::singleShot(0, s, &QWidget::raise);
    }
    // 9. the main window
    main_form_ = new KVL_Studio_Mainform(st_, *this);
    main_sub_ = mdi_->addSubWindow(main_form_, Qt::FramelessWindowHint);
    main_sub_->setObjectName(QStringLiteral("KVL_Studio_Mainform_window"));
    setMenuBar(main_form_->menu_bar());
    main_sub_->showMaximized();
    if (!main_form_->load()) {
        if (splash_)
            splash_->close();
        return false;
    }
    return true;
}

void MDIForm1::apply_saved_placement()
{
    const auto& o = st_.Studio_Opt;
    if (o.WindowState == 0) {
        showNormal();
        setGeometry(px(o.Left), px(o.Top), std::max(px(o.Width), 100), std::max(px(o.Height), 100));
    } else if (o.WindowState == 1) {
        showMinimized();
    } else {
        showMaximized();
    }
}

void MDIForm1::write_settings()
{
    if (st_.Init_Fehler != 0)
        return;
    const int state = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
    const QRect g = geometry();
    const WriteResult r =
        Einstellungen_speichern(st_, state, double(g.top()) * kTwipsPerPixel, double(g.left()) * kTwipsPerPixel,
                                double(g.height()) * kTwipsPerPixel, double(g.width()) * kTwipsPerPixel);
    if (!r) {
        // Reported, but the program still ends: no project data is lost by it.
        const QString t = QStringLiteral("Einstellungen nicht gespeichert: ") + r.error();
        RS_Progr_InfoLabel->setText(t);
        qWarning().noquote() << t;
    }
}

void MDIForm1::closeEvent(QCloseEvent* e)
{
    // Query-unload: settings first, then the main window's save question. A save that
    // fails there keeps the studio open with its project.
    write_settings();
    if (main_form_ && !main_form_->save_question()) {
        e->ignore();
        return;
    }
    Q_EMIT closing();
    if (splash_)
        splash_->close();
    Sprachdatei_schliessen();
    e->accept();
}

// ---------------------------------------------------------------------------------------------
KVL_Studio_StartScreen::KVL_Studio_StartScreen(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("KVL_Studio_StartScreen"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(px(7500), px(4755));
    auto* layout = new QVBoxLayout(this);
    auto* banner = new QLabel(this);
    banner->setPixmap(banner_pixmap(width() - 20, 110, QStringLiteral("Kavelo Studio")));
    layout->addWidget(banner);
    auto* product = new QLabel(QStringLiteral("Konfiguration und Test von Kavelo-Systemen"), this);
    product->setObjectName(QStringLiteral("lblProductName"));
    layout->addWidget(product);
    lblVersion = new QLabel(QStringLiteral("Version ") + korvex_version(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    layout->addWidget(lblVersion);
    lblCompany = new QLabel(QStringLiteral("Kavelo"), this);
    lblCompany->setObjectName(QStringLiteral("lblCompany"));
    layout->addWidget(lblCompany);
    layout->addStretch(1);
    ok = new QPushButton(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok, 0, Qt::AlignRight);
    setAttribute(Qt::WA_StyledBackground); // white with its border
    setStyleSheet(QStringLiteral("#KVL_Studio_StartScreen { border: 2px solid #000060; background: white; }"));
    for (QLabel* l : findChildren<QLabel*>())
        l->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    StartScreenTimer = new QTimer(this);
    StartScreenTimer->setSingleShot(true);
    StartScreenTimer->setInterval(4000);
    connect(StartScreenTimer, &QTimer::timeout, this, &QWidget::close);
    StartScreenTimer->start();
    Sprachtexte_setzen();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.left() + (r.width() - width()) / 2, r.top() + (r.height() - height()) / 2 - px(900));
    }
}

void KVL_Studio_StartScreen::Sprachtexte_setzen()
{
    // The splash screen carries no numbered texts.
}

void KVL_Studio_StartScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    ok->setFocus();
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
        QTimer::singleShot(0, this, &QWidget::close);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void KVL_Studio_StartScreen::closeEvent(QCloseEvent* e)
{
    if (!closed_) {
        closed_ = true;
        StartScreenTimer->stop();
        Q_EMIT closed();
    }
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------
KVL_Studio_Impressum::KVL_Studio_Impressum(const KorvexState& st, const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("KVL_Studio_Impressum"));
    setWindowTitle(QStringLiteral(" Programm Info"));
    setModal(true);
    setFixedSize(px(6600), px(3005));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(banner_pixmap(width(), px(600), QStringLiteral("Kavelo")));
    Image2->setGeometry(0, 0, width(), px(600));
    Image2->installEventFilter(this);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(icon.pixmap(32, 32));
    Image1->setGeometry(px(200), px(750), 32, 32);

    auto* product = new QLabel(QStringLiteral("Kavelo Studio"), this);
    QFont f = product->font();
    f.setBold(true);
    f.setPointSize(12);
    product->setFont(f);
    product->setGeometry(px(900), px(700), px(3000), px(400));
    auto* eib = new QLabel(QStringLiteral("EIB"), this);
    eib->setStyleSheet(QStringLiteral("color: grey;"));
    eib->setGeometry(px(4200), px(750), px(600), px(300));
    auto* bidi = new QLabel(QStringLiteral("BIDI"), this);
    bidi->setStyleSheet(QStringLiteral("color: grey;"));
    bidi->setGeometry(px(4900), px(750), px(700), px(300));

    version_caption_ = new QLabel(QStringLiteral("Version ="), this);
    version_caption_->setGeometry(px(900), px(1200), px(1300), px(300));
    VersionLabel = new QLabel(st.Programm_Version.isEmpty() ? korvex_version() : st.Programm_Version, this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setStyleSheet(QStringLiteral("color: red;"));
    VersionLabel->setGeometry(px(2200), px(1200), px(1500), px(300));
    EXE_Date = new QLabel(this);
    EXE_Date->setObjectName(QStringLiteral("EXE_Date"));
    EXE_Date->setGeometry(px(3800), px(1200), px(1500), px(300));
    EXE_Path = new QLabel(this);
    EXE_Path->setObjectName(QStringLiteral("EXE_Path"));
    EXE_Path->setGeometry(px(900), px(1550), px(5500), px(300));
    ok = new QPushButton(QStringLiteral("ok"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(px(5300), px(2300), px(1100), px(400));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    const QString exe = path_join(st.App_Pfad, QStringLiteral("korvex"));
    const QFileInfo fi(exe);
    if (fi.exists()) {
        EXE_Date->setText(fi.lastModified().toString(QStringLiteral("dd.MM.yyyy")));
        EXE_Path->setText(fi.absoluteFilePath().toLower());
    }

    // Credit panel below the visible part.
    credit_panel_ = new QWidget(this);
    credit_panel_->setObjectName(QStringLiteral("credit_panel"));
    credit_panel_->setAutoFillBackground(true);
    credit_panel_->setGeometry(0, px(4500), width(), height());
    auto* title = new QLabel(QStringLiteral("Software von"), credit_panel_);
    title->setGeometry(px(200), px(60), px(3000), px(300));
    const QStringList lines{QStringLiteral("Kavelo Studio"), QStringLiteral("Konfiguration und Test"),
                            QStringLiteral("von Kavelo-Systemen"), QStringLiteral("Kavelo")};
    for (const QString& t : lines) {
        auto* l = new QLabel(t, credit_panel_);
        l->resize(px(5000), px(250));
        credit_lines_.append(l);
    }
    scroll_timer_ = new QTimer(this);
    scroll_timer_->setInterval(30);
    connect(scroll_timer_, &QTimer::timeout, this, [this] { scroll_tick(); });
    scroll_timer_->start();
    credit_timer_ = new QTimer(this);
    credit_timer_->setSingleShot(true);
    connect(credit_timer_, &QTimer::timeout, this, [this] {
        credit_panel_->move(0, px(4500));
        scroll_timer_->stop();
        credit_timer_->stop();
    });
    Sprachtexte_setzen();
    centre(this);
}

void KVL_Studio_Impressum::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
        return; // no close box: ok closes
    QDialog::keyPressEvent(e);
}

bool KVL_Studio_Impressum::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Image2 && e->type() == QEvent::MouseButtonDblClick) {
        show_credits();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void KVL_Studio_Impressum::show_credits()
{
    const int tops[4] = {1215, 1440, 1665, 1920};
    for (int i = 0; i < credit_lines_.size(); ++i) {
        credit_lines_[i]->move(px(200), px(tops[i]));
        credit_lines_[i]->setProperty("top_twips", tops[i]);
    }
    credit_panel_->move(0, 0);
    credit_panel_->raise();
    scroll_timer_->setInterval(15);
    scroll_timer_->start();
    credit_timer_->start(10000);
}

void KVL_Studio_Impressum::scroll_tick()
{
    if (credit_lines_.isEmpty() || credit_panel_->y() != 0)
        return;
    if (credit_lines_.first()->property("top_twips").toInt() <= 140)
        return;
    for (QLabel* l : credit_lines_) {
        const int t = l->property("top_twips").toInt() - 10;
        l->setProperty("top_twips", t);
        l->move(px(200), px(t));
    }
}

void KVL_Studio_Impressum::Sprachtexte_setzen()
{
    if (!Sprachdatei_offen())
        return;
    relabel_title(this, 25);
    relabel(version_caption_, 104);
    relabel(ok, 60);
}

} // namespace kvl
