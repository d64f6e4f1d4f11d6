#include "studio/core/ui/main_window.h"

#include "common/ini_file.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/language_ui.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "studio/core/catalogue.h"
#include "studio/core/project_commands.h"
#include "studio/core/ui/mdi_frame.h"
#include "studio/core/ui/options_dialog.h"
#include "studio/core/ui/project_print.h"
#include "studio/core/system_settings.h"
#include "studio/core/ui/system_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace kvl {

namespace {

int px(double twips)
{
    return int(twips / kTwipsPerPixel);
}

QString css_colour(quint32 bgr)
{
    return color_from_vb(bgr).name();
}

const QString kHomePage = QStringLiteral("https://kavelo.example/");
constexpr int kRowSpacing = 440; // twips between port rows
constexpr int kRowsShown = 11;   // port rows the port area shows at once
constexpr int kLogoW = 240, kLogoH = 340;

// Numbered texts of the window, applied by Sprachtexte_setzen.
struct TextEntry {
    QObject* target;
    int n;
    bool tooltip;
    bool two_blanks;
};

} // namespace

// Registry of this window's numbered texts.
static std::map<const KVL_Studio_Mainform*, std::vector<TextEntry>> g_texts;

KVL_Studio_Mainform::KVL_Studio_Mainform(KorvexState& st, MDIForm1& frame, QWidget* parent)
    : QWidget(parent), st_(st), frame_(frame)
{
    setObjectName(QStringLiteral("KVL_Studio_Mainform"));
    setWindowTitle(QStringLiteral("Kavelo Studio"));
    setAutoFillBackground(true);
    build_menus();

    // Project bar.
    Form_Top = new QFrame(this);
    Form_Top->setObjectName(QStringLiteral("Form_Top"));
    Form_Top->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Form_Top->setGeometry(0, 0, 2000, px(450));
    Label4 = new QLabel(QStringLiteral("Projekt-Name :"), Form_Top);
    Label4->setGeometry(px(1395), 6, 100, 18);
    g_texts[this].push_back({Label4, 33, false, false});
    Project_Name = new QLineEdit(Form_Top);
    Project_Name->setObjectName(QStringLiteral("Project_Name"));
    Project_Name->setMaxLength(PROJEKT_Kopfsatz::kNameWidth);
    Project_Name->setGeometry(px(1395) + 105, 4, 400, 22);
    Project_Name->installEventFilter(this);
    Form_Top->hide();

    build_steps();

    // Logo of the empty window.
    BRASKO_Logo = new QLabel(this);
    BRASKO_Logo->setObjectName(QStringLiteral("BRASKO_Logo"));
    BRASKO_Logo->setFixedSize(kLogoW, kLogoH);
    {
        QPixmap pm(kLogoW, kLogoH);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 0, kLogoH);
        g.setColorAt(0, QColor(0, 40, 120));
        g.setColorAt(1, QColor(90, 160, 230));
        p.fillRect(pm.rect(), g);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPointSize(26);
        p.setFont(f);
        p.drawText(QRect(0, 90, kLogoW, 60), Qt::AlignCenter, QStringLiteral("Kavelo"));
        f.setPointSize(16);
        p.setFont(f);
        p.drawText(QRect(0, 150, kLogoW, 40), Qt::AlignCenter, QStringLiteral("Studio"));
        f.setPointSize(7);
        f.setBold(false);
        p.setFont(f);
        p.drawText(QRect(px(1800), px(4755), px(1600), px(225)), Qt::AlignCenter, QStringLiteral("kavelo.example"));
        p.end();
        BRASKO_Logo->setPixmap(pm);
    }
    BRASKO_Logo->setMouseTracking(true);
    BRASKO_Logo->installEventFilter(this);

    for (int i = 0; i < 5; ++i) {
        MENUE_Frame[size_t(i)] = new QFrame(this);
        MENUE_Frame[size_t(i)]->setObjectName(QStringLiteral("MENUE_Frame_%1").arg(i));
        MENUE_Frame[size_t(i)]->setAutoFillBackground(true);
        MENUE_Frame[size_t(i)]->hide();
    }
    build_page0();
    build_page1();
    build_page2();
    build_page3();
    build_page4();
    // Program options and the project print-out.
    commands_[StudioCommand::ProgramOptions] = [this] { show_options_dialog(st_, this); };
    commands_[StudioCommand::PrintProject] = [this] {
        print_project(st_, Project_Name->text(), BRASKO_Logo->pixmap().toImage(), this);
    };
    wire_page_commands();
    update_command_entries();
}

KVL_Studio_Mainform::~KVL_Studio_Mainform()
{
    g_texts.erase(this);
}

// ---------------------------------------------------------------------------------------------
// Menus
void KVL_Studio_Mainform::build_menus()
{
    menu_bar_ = new QMenuBar();
    menu_bar_->setObjectName(QStringLiteral("menu_bar"));
    auto& T = g_texts[this];
    auto act = [&](QMenu* m, const char* name, const QString& caption, int n, bool two_blanks = false) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        T.push_back({a, n, false, two_blanks});
        return a;
    };
    menu_Projekt = menu_bar_->addMenu(QStringLiteral("Projekt"));
    menu_Projekt->setObjectName(QStringLiteral("menu_Projekt"));
    T.push_back({menu_Projekt, 9, false, false});
    menu_Projekt_Neu = act(menu_Projekt, "menu_Projekt_Neu", QStringLiteral("  Neu"), 11, true);
    menu_Projekt_Oeffnen = act(menu_Projekt, "menu_Projekt_Oeffnen", QStringLiteral("  Oeffnen"), 12, true);
    menu_Projekt_Speichern = act(menu_Projekt, "menu_Projekt_Speichern", QStringLiteral("  Speichern"), 13, true);
    menu_Projekt_Schliessen = act(menu_Projekt, "menu_Projekt_Schliessen", QStringLiteral("  Schließen"), 14, true);
    // Menu pictures of the first four entries.
    const QStyle::StandardPixmap pics[4] = {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DialogSaveButton,
                                            QStyle::SP_DialogCloseButton};
    const QList<QAction*> first = menu_Projekt->actions();
    for (int i = 0; i < 4 && i < first.size(); ++i)
        first[i]->setIcon(style()->standardIcon(pics[i]));
    menu_Projekt->addSeparator();
    for (int i = 1; i <= kRecentFiles; ++i) {
        QAction* a = menu_Projekt->addAction(QString());
        a->setObjectName(QStringLiteral("mnuRecentFile_%1").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { on_mnuRecentFile(i); });
        mnuRecentFile[size_t(i)] = a;
    }
    menu_Projekt->addSeparator();
    menu_Projekt_Projekt_Export = act(menu_Projekt, "menu_Projekt_Projekt_Export", QStringLiteral("Projekt exportieren"), 15);
    menu_Projekt_drucken = act(menu_Projekt, "menu_Projekt_drucken", QStringLiteral("Drucken"), 889);
    menu_Projekt->addSeparator();
    ProgrammBeenden = act(menu_Projekt, "ProgrammBeenden", QStringLiteral("Programm beenden"), 16);

    menu_Optionen = menu_bar_->addMenu(QStringLiteral("Optionen"));
    menu_Optionen->setObjectName(QStringLiteral("menu_Optionen"));
    T.push_back({menu_Optionen, 7, false, false});
    menu_Optionen_ProgOptionen = act(menu_Optionen, "menu_Optionen_ProgOptionen", QStringLiteral("Programm Optionen"), 17);

    menu_Extras = menu_bar_->addMenu(QStringLiteral("Extras"));
    menu_Extras->setObjectName(QStringLiteral("menu_Extras"));
    T.push_back({menu_Extras, 6, false, false});
    mnu_Extras_Verbindung = act(menu_Extras, "mnu_Extras_Verbindung", QStringLiteral("Verbindung"), 18);
    mnu_Extras_Terminal = act(menu_Extras, "mnu_Extras_Terminal", QStringLiteral("Terminal"), 19);
    menu_Extras->addSeparator();
    mnu_Extras_RSC = act(menu_Extras, "mnu_Extras_RSC", QStringLiteral("RSC-Dateiverwaltung starten"), 20);
    mnu_Extras_IRC = act(menu_Extras, "mnu_Extras_IRC", QStringLiteral("IRC-Dateiverwaltung starten"), 21);
    menu_Extras->addSeparator();
    mnu_Extras_Firmware = menu_Extras->addMenu(QStringLiteral("Firmware"));
    mnu_Extras_Firmware->setObjectName(QStringLiteral("mnu_Extras_Firmware"));
    T.push_back({mnu_Extras_Firmware, 23, false, false});
    mnu_Extras_Firmware_Update = act(mnu_Extras_Firmware, "mnu_Extras_Firmware_Update", QStringLiteral("Update"), 24);

    menu_Info = menu_bar_->addMenu(QStringLiteral("Info"));
    menu_Info->setObjectName(QStringLiteral("menu_Info"));
    T.push_back({menu_Info, 8, false, false});
    menu_Info_ProgInfo = act(menu_Info, "menu_Info_ProgInfo", QStringLiteral("Programm Info"), 25);

    connect(menu_Projekt_Neu, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Neu);
    connect(menu_Projekt_Oeffnen, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Oeffnen);
    connect(menu_Projekt_Speichern, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Speichern);
    connect(menu_Projekt_Schliessen, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Schliessen);
    connect(menu_Projekt_Projekt_Export, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Projekt_Export);
    connect(menu_Projekt_drucken, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_drucken);
    connect(ProgrammBeenden, &QAction::triggered, this, &KVL_Studio_Mainform::on_ProgrammBeenden);
    connect(menu_Info_ProgInfo, &QAction::triggered, this, [this] {
        KVL_Studio_Impressum dlg(st_, frame_.windowIcon(), &frame_);
        dlg.exec();
    });
    auto wire = [this](QAction* a, StudioCommand c) {
        connect(a, &QAction::triggered, this, [this, c] {
            auto it = commands_.find(c);
            if (it != commands_.end() && it->second)
                it->second();
        });
    };
    wire(menu_Optionen_ProgOptionen, StudioCommand::ProgramOptions);
    wire(mnu_Extras_Verbindung, StudioCommand::Connection);
    wire(mnu_Extras_Terminal, StudioCommand::Terminal);
}

void KVL_Studio_Mainform::set_command(StudioCommand c, std::function<void()> action)
{
    commands_[c] = std::move(action);
    update_command_entries();
}

void KVL_Studio_Mainform::update_command_entries()
{
    auto has = [this](StudioCommand c) { return commands_.count(c) && commands_.at(c); };
    menu_Optionen_ProgOptionen->setEnabled(has(StudioCommand::ProgramOptions));
    mnu_Extras_Verbindung->setEnabled(has(StudioCommand::Connection));
    mnu_Extras_Terminal->setEnabled(has(StudioCommand::Terminal));
    menu_Projekt_drucken->setEnabled(menu_Projekt_Speichern->isEnabled() && has(StudioCommand::PrintProject));
    update_opener_buttons();
}

void KVL_Studio_Mainform::enable_project_menus(bool on)
{
    menu_Projekt_Speichern->setEnabled(on);
    menu_Projekt_Projekt_Export->setEnabled(on);
    menu_Projekt_Schliessen->setEnabled(on);
    menu_Projekt_drucken->setEnabled(on);
    update_command_entries();
}

// ---------------------------------------------------------------------------------------------
// Step column
QPixmap KVL_Studio_Mainform::step_picture(int index, const QString& label) const
{
    const int w = 80, h = 56;
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[5] = {QColor(40, 90, 170), QColor(30, 130, 90), QColor(150, 90, 30), QColor(120, 50, 140),
                               QColor(160, 40, 40)};
    p.setBrush(colours[index]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(w / 2, 16), 14, 14);
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(QRect(w / 2 - 14, 2, 28, 28), Qt::AlignCenter, QString::number(index + 1));
    f.setPointSize(7);
    f.setBold(false);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetrics fm(f);
    if (index == 2 && label.contains(QLatin1Char(' '))) {
        // split at the first blank, each line ending 4 pixels before the right edge
        const QString a = label.section(QLatin1Char(' '), 0, 0);
        const QString b = label.section(QLatin1Char(' '), 1);
        p.drawText(w - 4 - fm.horizontalAdvance(a), 32 + fm.ascent() - 4, a);
        p.drawText(w - 4 - fm.horizontalAdvance(b), 44 + fm.ascent() - 4, b);
    } else {
        const int row = (index == 0 || index == 4) ? 42 : 44;
        p.drawText((w - fm.horizontalAdvance(label)) / 2, row + fm.ascent() - 4, label);
    }
    return pm;
}

void KVL_Studio_Mainform::build_steps()
{
    Main_Steps = new QFrame(this);
    Main_Steps->setObjectName(QStringLiteral("Main_Steps"));
    Main_Steps->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Main_Steps->setGeometry(0, px(450), px(1395), 2000);
    Label1 = new QLabel(QStringLiteral("Menue"), Main_Steps);
    Label1->setGeometry(4, 4, px(1395) - 8, 16);
    Label1->setAlignment(Qt::AlignCenter);
    g_texts[this].push_back({Label1, 34, false, false});
    const QString labels[5] = {QStringLiteral("Systeme"), QStringLiteral("Geräte"), QStringLiteral("System Eigenschaften"),
                               QStringLiteral("Bedienung"), QStringLiteral("Datentransfer")};
    const QString tips[5] = {QStringLiteral("Zusammenstellung der Systemgeräte"),
                             QStringLiteral("Anschluss-Geräte bestimmen"),
                             QStringLiteral("System-Eigenschaften und -Dateien bestimmen"),
                             QStringLiteral("Funkbedienteile und Systemeingänge konfigurieren"),
                             QStringLiteral("Datenzusammenfassung und Transfer / Konfiguration")};
    const int tip_n[5] = {35, 200, 216, 253, 265};
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(Main_Steps);
        b->setObjectName(QStringLiteral("Project_Steps_%1").arg(i));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setIconSize(QSize(80, 56));
        b->setIcon(QIcon(step_picture(i, labels[i])));
        b->setToolTip(tips[i]);
        b->setGeometry(3, 24 + i * 66, px(1395) - 6, 62);
        g_texts[this].push_back({b, tip_n[i], true, false});
        group->addButton(b, i);
        Project_Steps[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { Project_Steps_Click(i); });
    }
    Image1 = new QLabel(Main_Steps);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
    Image1->setGeometry((px(1395) - 32) / 2, 24 + 5 * 66 + 8, 32, 32);
    Image1->installEventFilter(this);
    Projekt_Export_FileList = new QListWidget(this);
    Projekt_Export_FileList->setObjectName(QStringLiteral("Projekt_Export_FileList"));
    Projekt_Export_FileList->setGeometry(px(1395) + 10, px(450) + 10, 260, 200);
    Projekt_Export_FileList->hide();
    Main_Steps->hide();
}

// ---------------------------------------------------------------------------------------------
// Pages
namespace {

QLabel* make_label(QWidget* parent, const QString& t, int x, int y, int w, int h = 18)
{
    auto* l = new QLabel(t, parent);
    l->setGeometry(x, y, w, h);
    return l;
}

QLabel* make_title(QWidget* parent, const QString& t)
{
    auto* l = make_label(parent, t, 10, 6, 560, 24);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(12);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #000080;"));
    return l;
}

QPushButton* make_button(QWidget* parent, const QString& name, const QString& t, int x, int y, int w, int h = 24)
{
    auto* b = new QPushButton(t, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
}

// Pages 1 to 4: chooser column on the left, the content frame beside it; both fit the restored frame.
constexpr int kChooserW = 140;
constexpr int kContentX = 160, kContentY = 62, kContentW = 504, kContentH = 400;

QListWidget* make_chooser(QWidget* parent, int i)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QStringLiteral("AKTIV_DEV_SYSTEM_List_%1").arg(i));
    l->setGeometry(10, 70, kChooserW, 340);
    return l;
}

// "1)  Zu bearbeitendes System wählen" over the chooser, on two lines.
QLabel* make_chooser_label(QWidget* parent)
{
    auto* l = make_label(parent, QStringLiteral("1)  Zu bearbeitendes System wählen"), 10, 34, kChooserW, 34);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    return l;
}

} // namespace

void KVL_Studio_Mainform::build_page0()
{
    auto& T = g_texts[this];
    QFrame* f = MENUE_Frame[0];
    T.push_back({make_title(f, QStringLiteral("Zusammenstellung der Systemgeräte")), 35, false, false});
    T.push_back({make_label(f, QStringLiteral("1)  Auswahl der Systemgeräte"), 10, 36, 300), 36, false, false});
    T.push_back({make_label(f, QStringLiteral("Liste :"), 10, 58, 200), 37, false, false});
    DEV_SYSTEM_List = new QListWidget(f);
    DEV_SYSTEM_List->setObjectName(QStringLiteral("DEV_SYSTEM_List"));
    DEV_SYSTEM_List->setGeometry(10, 76, 200, 150);
    DEV_SYSTEM_List->setToolTip(QStringLiteral("Kavelo Systemgeräte Auswahlliste"));
    DEV_SYSTEM_List->installEventFilter(this);
    T.push_back({DEV_SYSTEM_List, 46, true, false});
    T.push_back({make_label(f, QStringLiteral("Ansicht"), 225, 58, 130), 38, false, false});
    SYS_DEV_Image = new QLabel(f);
    SYS_DEV_Image->setObjectName(QStringLiteral("SYS_DEV_Image"));
    SYS_DEV_Image->setGeometry(225, 76, 130, 100);
    SYS_DEV_Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SYS_DEV_Image->setAlignment(Qt::AlignCenter);
    T.push_back({make_label(f, QStringLiteral("Beschreibung :"), 370, 58, 300), 39, false, false});
    SYS_DEV_Descript1 = make_label(f, QString(), 370, 76, 290);
    SYS_DEV_Descript1->setObjectName(QStringLiteral("SYS_DEV_Descript1"));
    SYS_DEV_Descript2 = make_label(f, QString(), 370, 96, 290, 44);
    SYS_DEV_Descript2->setObjectName(QStringLiteral("SYS_DEV_Descript2"));
    SYS_DEV_Descript2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SYS_DEV_Descript2->setWordWrap(true); // long descriptions go on in a second line
    SYSTEM_Hinzufuegen = make_button(f, QStringLiteral("SYSTEM_Hinzufuegen"), QStringLiteral("Hinzufügen"), 370, 150, 130, 28);
    T.push_back({SYSTEM_Hinzufuegen, 41, false, false});
    T.push_back({make_label(f, QStringLiteral("2)  System zusammenstellen"), 10, 240, 300), 43, false, false});
    T.push_back({make_label(f, QStringLiteral("System-Netzwerk Geräteanzahl ="), 10, 262, 220), 45, false, false});
    SYS_CollectionCounter = make_label(f, QStringLiteral("0"), 232, 262, 60);
    SYS_CollectionCounter->setObjectName(QStringLiteral("SYS_CollectionCounter"));
    SYS_CollectionCounter->setStyleSheet(QStringLiteral("font-weight: bold;"));
    SYSTEM_Loeschen = make_button(f, QStringLiteral("SYSTEM_Loeschen"), QStringLiteral("Markierte Entfernen"), 370, 258, 160, 26);
    SYSTEM_Loeschen->hide();
    T.push_back({SYSTEM_Loeschen, 42, false, false});

    for (int s = 0; s <= kSystemSlots; ++s) {
        auto* fr = new QFrame(f);
        fr->setObjectName(QStringLiteral("SYS_Collection_Frame_%1").arg(s));
        fr->setFrameStyle(QFrame::Panel | QFrame::Raised);
        fr->setAutoFillBackground(true);
        fr->setGeometry(10 + (s - 1) * 126, 292, 122, 180);
        auto* pic = new QLabel(fr);
        pic->setObjectName(QStringLiteral("SYS_Collection_Pic_%1").arg(s));
        pic->setGeometry(21, 6, 80, 56);
        pic->setAlignment(Qt::AlignCenter);
        pic->setCursor(Qt::PointingHandCursor);
        pic->installEventFilter(this);
        pic->setProperty("slot", s);
        T.push_back({make_label(fr, QStringLiteral("Typ :"), 4, 64, 30), 40, false, false});
        auto* typ = make_label(fr, QString(), 34, 64, 86);
        typ->setObjectName(QStringLiteral("SYS_Collection_Typ_%1").arg(s));
        typ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        typ->setStyleSheet(QStringLiteral("font-weight: bold;"));
        T.push_back({make_label(fr, QStringLiteral("Name"), 4, 84, 114), 161, false, false});
        auto* name = new QLineEdit(fr);
        name->setObjectName(QStringLiteral("SYS_Collection_Name_%1").arg(s));
        name->setGeometry(4, 102, 114, 22);
        name->setMaxLength(SYS_Datensatz::kNameWidth);
        name->setToolTip(QStringLiteral("Eigene Namensvergabe zur Übersichtlichkeit"));
        name->installEventFilter(this);
        name->setProperty("slot", s);
        auto* btn = make_button(fr, QStringLiteral("SYS_Collection_Button_%1").arg(s), QStringLiteral("Einstellungen"), 4,
                                130, 114, 26);
        T.push_back({btn, 44, false, false});
        auto* dat = new QLabel(QStringLiteral("0"), fr);
        dat->setObjectName(QStringLiteral("SYS_Collection_DATSatz_%1").arg(s));
        dat->hide();
        SYS_Collection_Frame[size_t(s)] = fr;
        SYS_Collection_Pic[size_t(s)] = pic;
        SYS_Collection_Typ[size_t(s)] = typ;
        SYS_Collection_Name[size_t(s)] = name;
        SYS_Collection_Button[size_t(s)] = btn;
        SYS_Collection_DATSatz[size_t(s)] = dat;
        fr->hide();
        if (s > 0) {
            connect(btn, &QPushButton::clicked, this, [this, s] { on_SYS_Collection_Button(s); });
            connect(name, &QLineEdit::textEdited, this, [this, s](const QString& t) {
                if (updating_names_)
                    return;
                rename_system(st_.projekt, int(Val(SYS_Collection_DATSatz[size_t(s)]->text())), t);
            });
        }
    }
    UpDown1_Up = new QToolButton(f);
    UpDown1_Up->setObjectName(QStringLiteral("UpDown1_Up"));
    UpDown1_Up->setArrowType(Qt::UpArrow);
    UpDown1_Up->setGeometry(10 + 5 * 126, 292, 22, 88);
    UpDown1_Down = new QToolButton(f);
    UpDown1_Down->setObjectName(QStringLiteral("UpDown1_Down"));
    UpDown1_Down->setArrowType(Qt::DownArrow);
    UpDown1_Down->setGeometry(10 + 5 * 126, 384, 22, 88);
    connect(UpDown1_Up, &QToolButton::clicked, this, [this] { slot_scroll(true); });
    connect(UpDown1_Down, &QToolButton::clicked, this, [this] { slot_scroll(false); });

    connect(SYSTEM_Hinzufuegen, &QPushButton::clicked, this, &KVL_Studio_Mainform::on_SYSTEM_Hinzufuegen);
    connect(SYSTEM_Loeschen, &QPushButton::clicked, this, &KVL_Studio_Mainform::on_SYSTEM_Loeschen);
    connect(DEV_SYSTEM_List, &QListWidget::currentRowChanged, this, [this] { on_DEV_SYSTEM_List_selected(); });
    connect(DEV_SYSTEM_List, &QListWidget::itemDoubleClicked, this, [this] { on_SYSTEM_Hinzufuegen(); });
}

void KVL_Studio_Mainform::build_page1()
{
    auto& T = g_texts[this];
    QFrame* f = MENUE_Frame[1];
    T.push_back({make_title(f, QStringLiteral("Anschluss-Geräte bestimmen")), 200, false, false});
    T.push_back({make_chooser_label(f), 201, false, false});
    T.push_back({make_label(f, QStringLiteral("2)  Funktions-Treiberdateien bestimmen"), kContentX, 40, 400), 202, false, false});
    AKTIV_DEV_SYSTEM_List[0] = make_chooser(f, 0);
    Port_Collection_Frame = new QGroupBox(QStringLiteral("Geräte-Anschlüsse"), f);
    Port_Collection_Frame->setObjectName(QStringLiteral("Port_Collection_Frame"));
    Port_Collection_Frame->setGeometry(kContentX, kContentY, kContentW, kContentH);
    Port_Collection_Frame->hide();
    auto* group = new QButtonGroup(this);
    const QString io[2] = {QStringLiteral("OUT"), QStringLiteral("IN")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(Port_Collection_Frame);
        b->setObjectName(QStringLiteral("IN_OUT_Mode_%1").arg(i));
        b->setText(io[i]);
        b->setCheckable(true);
        b->setGeometry(10 + i * 60, 22, 56, 24);
        group->addButton(b, i);
        IN_OUT_Mode[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this] { show_ports(); });
    }
    IN_OUT_Mode[0]->setChecked(true);
    port_area_ = new QWidget(Port_Collection_Frame);
    port_area_->setObjectName(QStringLiteral("port_area"));
    port_area_->setGeometry(10, 52, 446, px(kRowsShown * kRowSpacing));
    for (int n = 1; n <= kPortRows; ++n) {
        auto* row = new QFrame(port_area_);
        row->setObjectName(QStringLiteral("Port_Single_Frame_%1").arg(n));
        row->resize(446, px(kRowSpacing) - 2);
        auto* num = make_label(row, QString::number(n), 0, 4, 20);
        num->setObjectName(QStringLiteral("Port_Num_Label_%1").arg(n));
        num->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* id = make_label(row, QString(), 24, 4, 30);
        id->setObjectName(QStringLiteral("Port_ID_Label_%1").arg(n));
        QFont bf = id->font();
        bf.setBold(true);
        id->setFont(bf);
        auto* name = make_label(row, QString(), 56, 2, 130, 22);
        name->setObjectName(QStringLiteral("Port_Name_Label_%1").arg(n));
        name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        name->setAutoFillBackground(true);
        auto* neu = make_button(row, QStringLiteral("Port_Neu_Button_%1").arg(n), QStringLiteral("Neu"), 190, 1, 42);
        neu->setToolTip(QStringLiteral("Neue Funktionsdatei erstellen"));
        auto* bib = make_button(row, QStringLiteral("Port_Biblio_Button_%1").arg(n), QStringLiteral("Bibliothek"), 234, 1, 72);
        bib->setToolTip(QStringLiteral("Funktionsdatei aus eigener Bibliothek wählen"));
        auto* bea = make_button(row, QStringLiteral("Port_Bearbeiten_Button_%1").arg(n), QStringLiteral("-Bearbeiten-"), 308,
                                1, 86);
        bea->setToolTip(QStringLiteral("Funktionsdatei bearbeiten"));
        auto* del = make_button(row, QStringLiteral("Port_Loesch_Button_%1").arg(n), QStringLiteral("-"), 396, 1, 22);
        del->setToolTip(QStringLiteral("Funktionsdatei entfernen"));
        auto* ip = make_button(row, QStringLiteral("Port_IP_Button_%1").arg(n), QStringLiteral("IP"), 420, 1, 26);
        ip->setToolTip(QStringLiteral("IP-Adresse bearbeiten"));
        T.push_back({neu, 207, true, false});
        T.push_back({bib, 208, true, false});
        T.push_back({del, 209, true, false});
        T.push_back({bea, 210, true, false});
        T.push_back({ip, 85, true, false});
        QPushButton* buttons[5] = {neu, bib, bea, del, ip};
        for (int w = 0; w < 5; ++w) {
            // The file commands belong to the port editors; wired when they exist.
            buttons[w]->setEnabled(w == 4);
            connect(buttons[w], &QPushButton::clicked, this, [this, n, w] { on_port_command(n, w); });
        }
        Port_Single_Frame[size_t(n)] = row;
        Port_Num_Label[size_t(n)] = num;
        Port_ID_Label[size_t(n)] = id;
        Port_Name_Label[size_t(n)] = name;
        Port_Neu_Button[size_t(n)] = neu;
        Port_Biblio_Button[size_t(n)] = bib;
        Port_Bearbeiten_Button[size_t(n)] = bea;
        Port_Loesch_Button[size_t(n)] = del;
        Port_IP_Button[size_t(n)] = ip;
        row->hide();
    }
    place_port_rows(0);
    // The wheel over the rows and everything on them scrolls them.
    port_area_->installEventFilter(this);
    for (QWidget* c : port_area_->findChildren<QWidget*>())
        c->installEventFilter(this);
    FlatScrollBar1 = new QScrollBar(Qt::Vertical, Port_Collection_Frame);
    FlatScrollBar1->setObjectName(QStringLiteral("FlatScrollBar1"));
    FlatScrollBar1->setGeometry(460, 52, 18, px(kRowsShown * kRowSpacing));
    // The bar's value is how far the rows are scrolled up (twips, 0 at the top); its range ends where the
    // down button stops (Ports_anzeigen sets it), so bar, wheel and buttons move the rows alike.
    FlatScrollBar1->setRange(0, 0);
    FlatScrollBar1->setSingleStep(kRowSpacing);
    FlatScrollBar1->setPageStep(kRowsShown * kRowSpacing);
    FlatScrollBar1->setValue(0);
    FlatScrollBar1->installEventFilter(this);
    FlatScrollBar1->hide();
    connect(FlatScrollBar1, &QScrollBar::valueChanged, this, [this](int v) {
        if (scroll_guard_)
            return;
        scroll_guard_ = true;
        place_port_rows(-v);
        scroll_guard_ = false;
    });
    Port_Collection_UpDwn_Up = new QToolButton(Port_Collection_Frame);
    Port_Collection_UpDwn_Up->setObjectName(QStringLiteral("Port_Collection_UpDwn_Up"));
    Port_Collection_UpDwn_Up->setArrowType(Qt::UpArrow);
    Port_Collection_UpDwn_Up->setGeometry(480, 52, 20, 40);
    Port_Collection_UpDwn_Down = new QToolButton(Port_Collection_Frame);
    Port_Collection_UpDwn_Down->setObjectName(QStringLiteral("Port_Collection_UpDwn_Down"));
    Port_Collection_UpDwn_Down->setArrowType(Qt::DownArrow);
    Port_Collection_UpDwn_Down->setGeometry(480, 94, 20, 40);
    connect(Port_Collection_UpDwn_Up, &QToolButton::clicked, this, [this] { port_scroll(true); });
    connect(Port_Collection_UpDwn_Down, &QToolButton::clicked, this, [this] { port_scroll(false); });
    wire_chooser(0);
}

void KVL_Studio_Mainform::place_port_rows(int value)
{
    for (int n = 1; n <= kPortRows; ++n) {
        const int top = value + (n - 1) * kRowSpacing;
        Port_Single_Frame[size_t(n)]->setProperty("top_twips", top);
        Port_Single_Frame[size_t(n)]->move(0, px(top));
    }
}

int KVL_Studio_Mainform::last_port_row() const
{
    for (int n = 1; n <= kPortRows; ++n)
        if (Port_Single_Frame[size_t(n)]->isHidden())
            return n - 1;
    return kPortRows;
}

void KVL_Studio_Mainform::port_scroll(bool up)
{
    auto top = [this](int n) { return Port_Single_Frame[size_t(n)]->property("top_twips").toInt(); };
    int shift = 0;
    if (up) {
        if (top(1) <= -1)
            shift = kRowSpacing;
    } else {
        const int last = last_port_row();
        if (last >= 1 && top(last) >= 4550)
            shift = -kRowSpacing;
    }
    // The bar follows the rows (its change event places them).
    if (shift != 0)
        FlatScrollBar1->setValue(-(top(1) + shift));
}

void KVL_Studio_Mainform::build_page2()
{
    auto& T = g_texts[this];
    QFrame* f = MENUE_Frame[2];
    T.push_back({make_title(f, QStringLiteral("System-Eigenschaften und -Dateien bestimmen")), 216, false, false});
    T.push_back({make_chooser_label(f), 201, false, false});
    T.push_back({make_label(f, QStringLiteral("2)  Makro's; Emails und Systemvariablen bearbeiten"), kContentX, 40, 400), 217,
                 false, false});
    AKTIV_DEV_SYSTEM_List[1] = make_chooser(f, 1);
    Property_Collection_Frame = new QFrame(f);
    Property_Collection_Frame->setObjectName(QStringLiteral("Property_Collection_Frame"));
    Property_Collection_Frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Property_Collection_Frame->setGeometry(kContentX, kContentY, kContentW, kContentH);
    Property_Collection_Frame->hide();
    QFrame* P = Property_Collection_Frame;
    auto icon_label = [&](const char* name, QStyle::StandardPixmap sp, int x, int y) {
        auto* l = new QLabel(P);
        l->setObjectName(QString::fromLatin1(name));
        l->setPixmap(style()->standardIcon(sp).pixmap(28, 28));
        l->setGeometry(x, y, 28, 28);
        return l;
    };
    // Button columns: Neu, Bibliothek, Bearbeiten, "-"; the notes stand in their place.
    constexpr int kColNeu = 256, kColLib = 302, kColEdit = 376, kColDel = 458;
    auto group_title = [&](const QString& t, int n, int y) {
        auto* l = make_label(P, t, 42, y, 210);
        QFont bf = l->font();
        bf.setBold(true);
        l->setFont(bf);
        T.push_back({l, n, false, false});
    };
    auto button = [&](const QString& name, const QString& t, int n, int x, int y, int w, int tip, const QString& tip_text) {
        auto* b = make_button(P, name, t, x, y, w);
        if (n > 0)
            T.push_back({b, n, false, false});
        if (tip > 0) {
            b->setToolTip(tip_text);
            T.push_back({b, tip, true, false});
        }
        b->setEnabled(false); // commands of the macro, e-mail and variable editors
        return b;
    };
    auto note = [&](int i, int n, const QString& t, int y) {
        Label_ohne[size_t(i)] = make_label(P, t, kColNeu, y - 9, kContentW - kColNeu - 6, 34);
        Label_ohne[size_t(i)]->setWordWrap(true);
        Label_ohne[size_t(i)]->setObjectName(QStringLiteral("Label_ohne_%1").arg(i));
        Label_ohne[size_t(i)]->setStyleSheet(QStringLiteral("color: #800000;"));
        Label_ohne[size_t(i)]->hide();
        T.push_back({Label_ohne[size_t(i)], n, false, false});
    };
    // Start macro
    Image16 = icon_label("Image16", QStyle::SP_MediaPlay, 8, 14);
    group_title(QStringLiteral("Start-Makro"), 218, 10);
    Label24 = make_label(P, QStringLiteral("nach Einstecken der CompactFlash"), 42, 28, 212);
    Label24->setObjectName(QStringLiteral("Label24"));
    T.push_back({Label24, 222, false, false});
    PROPERTY_StartMacro[0] = button(QStringLiteral("PROPERTY_StartMacro_0"), QStringLiteral("Bearbeiten"), 4, kColEdit, 14, 80,
                                    231, QStringLiteral("Start-Makro bearbeiten / automatische Erstellung"));
    PROPERTY_StartMacro[1] = button(QStringLiteral("PROPERTY_StartMacro_1"), QStringLiteral("-"), 0, kColDel, 14, 22, 232,
                                    QStringLiteral("Start-Marko entfernen"));
    PROPERTY_StartMacro[2] = button(QStringLiteral("PROPERTY_StartMacro_2"), QStringLiteral("Bibliothek"), 203, kColLib, 14,
                                    72, 230, QStringLiteral("Start-Makro aus Bibliothek wählen"));
    note(0, 223, QStringLiteral("gewähltes System hat kein Start-Makro"), 18);
    // System macros
    Image18 = icon_label("Image18", QStyle::SP_FileDialogDetailedView, 8, 84);
    group_title(QStringLiteral("System-Makros"), 219, 88);
    PROPERTY_Neu[1] = button(QStringLiteral("PROPERTY_Neu_1"), QStringLiteral("Neu"), 11, kColNeu, 84, 44, 233,
                             QStringLiteral("Neues System-Makro erstellen"));
    PROPERTY_Bibliothek[1] = button(QStringLiteral("PROPERTY_Bibliothek_1"), QStringLiteral("Bibliothek"), 203, kColLib, 84, 72,
                                    234, QStringLiteral("System-Makro aus Bibliothek wählen"));
    PROPERTY_Bearbeiten[1] = button(QStringLiteral("PROPERTY_Bearbeiten_1"), QStringLiteral("Bearbeiten"), 4, kColEdit, 84, 80,
                                    235, QStringLiteral("System-Makro(s) bearbeiten"));
    PROPERTY_Loeschen[1] = button(QStringLiteral("PROPERTY_Loeschen_1"), QStringLiteral("-"), 0, kColDel, 84, 22, 236,
                                  QStringLiteral("Makro(s) entfernen"));
    note(1, 224, QStringLiteral("gewähltes System hat keine System-Makros"), 88);
    // End macro
    Image19 = icon_label("Image19", QStyle::SP_MediaStop, 8, 154);
    group_title(QStringLiteral("Ende-Makro"), 220, 150);
    Label27 = make_label(P, QStringLiteral("nach Ziehen der CompactFlash"), 42, 168, 212);
    Label27->setObjectName(QStringLiteral("Label27"));
    T.push_back({Label27, 225, false, false});
    PROPERTY_EndeMacro[0] = button(QStringLiteral("PROPERTY_EndeMacro_0"), QStringLiteral("Bearbeiten"), 4, kColEdit, 154, 80,
                                   238, QStringLiteral("Ende-Makro bearbeiten / automatische Erstellung"));
    PROPERTY_EndeMacro[1] = button(QStringLiteral("PROPERTY_EndeMacro_1"), QStringLiteral("-"), 0, kColDel, 154, 22, 239,
                                   QStringLiteral("Ende-Makro entfernen"));
    PROPERTY_EndeMacro[2] = button(QStringLiteral("PROPERTY_EndeMacro_2"), QStringLiteral("Bibliothek"), 203, kColLib, 154, 72,
                                   237, QStringLiteral("Ende-Makro aus Bibliothek wählen"));
    note(2, 226, QStringLiteral("gewähltes System hat kein Ende-Makro"), 158);
    // E-mails
    Image21 = icon_label("Image21", QStyle::SP_MessageBoxInformation, 8, 224);
    group_title(QStringLiteral("Elektronische Post (Email)"), 221, 228);
    PROPERTY_Neu[0] = button(QStringLiteral("PROPERTY_Neu_0"), QStringLiteral("Neu"), 11, kColNeu, 224, 44, 240,
                             QStringLiteral("Neue Email erstellen"));
    PROPERTY_Bibliothek[0] = button(QStringLiteral("PROPERTY_Bibliothek_0"), QStringLiteral("Bibliothek"), 203, kColLib, 224,
                                    72, 241, QStringLiteral("Email aus Bibliothek wählen"));
    PROPERTY_Bearbeiten[0] = button(QStringLiteral("PROPERTY_Bearbeiten_0"), QStringLiteral("Bearbeiten"), 4, kColEdit, 224, 80,
                                    242, QStringLiteral("Email(s) bearbeiten"));
    PROPERTY_Loeschen[0] = button(QStringLiteral("PROPERTY_Loeschen_0"), QStringLiteral("-"), 0, kColDel, 224, 22, 243,
                                  QStringLiteral("Email(s) entfernen"));
    note(3, 227, QStringLiteral("gewähltes System kann keine Emails senden"), 228);
    // Variables
    Image9 = icon_label("Image9", QStyle::SP_FileDialogListView, 8, 294);
    group_title(QStringLiteral("System-Variablen"), 166, 298);
    PROPERTY_Bearbeiten[2] = button(QStringLiteral("PROPERTY_Bearbeiten_2"), QStringLiteral("Liste bearbeiten"), 229, kColNeu,
                                    294, 130, 244, QStringLiteral("Variablen-Liste bearbeiten"));
    note(4, 228, QStringLiteral("gewähltes System hat keine System-Variablen"), 298);
    // Arrows between start and end macro.
    for (int i = 0; i < 2; ++i) {
        auto* a = new QFrame(P);
        a->setObjectName(QStringLiteral("PROPERTY_Pfeil_Frame_%1").arg(i));
        auto* l = new QLabel(i == 0 ? QStringLiteral("◀") : QStringLiteral("▶"), a);
        l->setGeometry(0, 0, 16, 16);
        a->setGeometry(px(i == 0 ? 2560 : 2430), 118, 16, 16);
        PROPERTY_Pfeil_Frame[size_t(i)] = a;
    }
    const QList<QPushButton*> all{PROPERTY_StartMacro[0], PROPERTY_StartMacro[1], PROPERTY_StartMacro[2],
                                  PROPERTY_EndeMacro[0], PROPERTY_EndeMacro[1], PROPERTY_EndeMacro[2],
                                  PROPERTY_Neu[0], PROPERTY_Neu[1], PROPERTY_Bibliothek[0],
                                  PROPERTY_Bibliothek[1], PROPERTY_Bearbeiten[0], PROPERTY_Bearbeiten[1],
                                  PROPERTY_Bearbeiten[2], PROPERTY_Loeschen[0], PROPERTY_Loeschen[1]};
    for (QPushButton* b : all)
        connect(b, &QPushButton::clicked, this, [this, b] { on_property_command(b->objectName(), 0); });
    PROPERTY_PfeilTimer = new QTimer(this);
    PROPERTY_PfeilTimer->setInterval(60);
    connect(PROPERTY_PfeilTimer, &QTimer::timeout, this, [this] { arrow_tick(); });
    PROPERTY_PfeilTimer->start();
    wire_chooser(1);
}

void KVL_Studio_Mainform::arrow_tick()
{
    if (!Property_Collection_Frame->isVisible() || !Project_Steps[2]->isChecked())
        return;
    QFrame* a0 = PROPERTY_Pfeil_Frame[0];
    QFrame* a1 = PROPERTY_Pfeil_Frame[1];
    auto left = [](QFrame* f) { return f->property("left_twips").isValid() ? f->property("left_twips").toInt() : 0; };
    auto set = [](QFrame* f, int tw) {
        f->setProperty("left_twips", tw);
        f->move(px(tw), f->y());
    };
    if (!a0->property("left_twips").isValid())
        set(a0, 2560);
    if (!a1->property("left_twips").isValid())
        set(a1, 2430);
    if (arrow_direction_ == 0) {
        set(a1, left(a1) + 10);
        set(a0, 2560);
    } else {
        set(a1, 2430);
        set(a0, left(a0) - 10);
    }
    if (left(a0) < 2430)
        arrow_direction_ = 0;
    if (left(a1) > 2560)
        arrow_direction_ = 1;
}

void KVL_Studio_Mainform::build_page3()
{
    auto& T = g_texts[this];
    QFrame* f = MENUE_Frame[3];
    T.push_back({make_title(f, QStringLiteral("Funkbedienteile und Systemeingänge konfigurieren")), 253, false, false});
    T.push_back({make_chooser_label(f), 201, false, false});
    T.push_back({make_label(f, QStringLiteral("2)  Konfiguration wählen"), kContentX, 40, 400), 255, false, false});
    AKTIV_DEV_SYSTEM_List[2] = make_chooser(f, 2);
    Input_Collection_Frame = new QFrame(f);
    Input_Collection_Frame->setObjectName(QStringLiteral("Input_Collection_Frame"));
    Input_Collection_Frame->setGeometry(kContentX, kContentY, kContentW, kContentH);
    Input_Collection_Frame->hide();
    QFrame* P = Input_Collection_Frame;
    const QString notes[3] = {QStringLiteral("gewähltes System hat keine Event-Inputs"),
                              QStringLiteral("gewähltes System hat kein Funksystem"),
                              QStringLiteral("gewähltes System hat keinen Touchpanelserver")};
    const QString titles[3] = {QStringLiteral("System-Eingänge"), QStringLiteral("Funk-Bedienung"), QString()};
    const int title_n[3] = {254, 257, 0};
    for (int i = 0; i < 3; ++i) {
        auto* behind = make_label(P, notes[i], 20, 10 + i * 130 + 40, 400);
        behind->setStyleSheet(QStringLiteral("color: #800000;"));
        auto* g = new QGroupBox(titles[i], P);
        g->setObjectName(QStringLiteral("INPUT_Single_Frame_%1").arg(i));
        g->setGeometry(10, 10 + i * 130, kContentW - 20, 120);
        g->setAutoFillBackground(true);
        if (title_n[i] > 0)
            T.push_back({g, title_n[i], false, false});
        g->hide();
        INPUT_Single_Frame[size_t(i)] = g;
    }
    INPUT_Sys_Inputs_config = make_button(INPUT_Single_Frame[0], QStringLiteral("INPUT_Sys_Inputs_config"),
                                          QStringLiteral("Systemeingänge konfigurieren"), 20, 40, 220, 30);
    T.push_back({INPUT_Sys_Inputs_config, 256, false, false});
    Checked_Inputconfig = new QLabel(INPUT_Single_Frame[0]);
    Checked_Inputconfig->setObjectName(QStringLiteral("Checked_Inputconfig"));
    Checked_Inputconfig->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(22, 22));
    Checked_Inputconfig->setGeometry(250, 44, 22, 22);
    Checked_Inputconfig->hide();
    INPUT_Sys_Funk_config = make_button(INPUT_Single_Frame[1], QStringLiteral("INPUT_Sys_Funk_config"),
                                        QStringLiteral("Funksystem konfigurieren"), 20, 40, 220, 30);
    T.push_back({INPUT_Sys_Funk_config, 143, false, false});
    Checked_Funkconfig = new QLabel(INPUT_Single_Frame[1]);
    Checked_Funkconfig->setObjectName(QStringLiteral("Checked_Funkconfig"));
    Checked_Funkconfig->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(22, 22));
    Checked_Funkconfig->setGeometry(250, 44, 22, 22);
    Checked_Funkconfig->hide();
    QGroupBox* g2 = INPUT_Single_Frame[2];
    T.push_back({make_label(g2, QStringLiteral("Empfehlung :"), 20, 10, 300), 258, false, false});
    T.push_back({make_label(g2, QStringLiteral("Für Touchpanel-Simulationen auf dem PC,"), 20, 28, 310), 259, false, false});
    T.push_back({make_label(g2, QStringLiteral("alle Systeme konfigurieren"), 20, 46, 310), 260, false, false});
    T.push_back({make_label(g2, QStringLiteral("und Datentransfer vollständig durchführen."), 20, 64, 310), 261, false, false});
    T.push_back({make_label(g2, QStringLiteral("Netzwerk-Kontakte herstellen !"), 20, 82, 310), 262, false, false});
    RVP_Designer_Starten = make_button(g2, QStringLiteral("RVP_Designer_Starten"), QStringLiteral("Start"), 340, 40, 120, 32);
    RVP_Designer_Starten->setToolTip(QStringLiteral("Kavelo RVP-Designer Programm starten"));
    T.push_back({RVP_Designer_Starten, 263, false, false});
    T.push_back({RVP_Designer_Starten, 264, true, false});
    QPushButton* cmds[3] = {INPUT_Sys_Inputs_config, INPUT_Sys_Funk_config, RVP_Designer_Starten};
    for (int i = 0; i < 3; ++i) {
        cmds[i]->setEnabled(false); // input, radio and designer-start commands
        connect(cmds[i], &QPushButton::clicked, this, [this, i] { on_operation_command(i); });
    }
    wire_chooser(2);
}

void KVL_Studio_Mainform::build_page4()
{
    auto& T = g_texts[this];
    QFrame* f = MENUE_Frame[4];
    T.push_back({make_title(f, QStringLiteral("Datenzusammenfassung und Transfer / Konfiguration")), 265, false, false});
    T.push_back({make_chooser_label(f), 201, false, false});
    AKTIV_DEV_SYSTEM_List[3] = make_chooser(f, 3);
    Transfer_Collection_Frame = new QFrame(f);
    Transfer_Collection_Frame->setObjectName(QStringLiteral("Transfer_Collection_Frame"));
    Transfer_Collection_Frame->setGeometry(kContentX, 36, kContentW, 440);
    Transfer_Collection_Frame->hide();
    QFrame* P = Transfer_Collection_Frame;
    T.push_back({make_label(P, QStringLiteral("2)  System konfigurieren ??"), 0, 4, 300), 266, false, false});
    Config_Assistent = make_button(P, QStringLiteral("Config_Assistent"), QStringLiteral("Konfigurations-Assistent"), 10, 26,
                                   200, 30);
    Config_Assistent->setToolTip(QStringLiteral("System konfigurieren (IP; Mask; Gateway; Geräte-Nr. zuweisen)"));
    T.push_back({Config_Assistent, 267, false, false});
    T.push_back({Config_Assistent, 278, true, false});
    T.push_back({make_label(P, QStringLiteral("3)  Transfer-Mode wählen"), 0, 70, 185), 268, false, false});
    const QString captions[3] = {QStringLiteral("CompactFlash"), QStringLiteral("System Transfer"),
                                 QStringLiteral("FTP Transfer")};
    const int cap_n[3] = {272, 276, 274};
    const QString tips[3] = {QStringLiteral("Datentransfer durch Kopierung auf CompactFlash-Karte"),
                             QStringLiteral("Systemübermittlung durch Verbindung"),
                             QStringLiteral("Systemübermittlung per File-Transfer-Protokoll")};
    const int tip_n[3] = {280, 282, 281};
    const QString hints[3] = {
        QStringLiteral("Die schnellste Übertragungart, wenn CompactFlash-Karte des Systems vorhanden."),
        QStringLiteral("Langsamste Übertragungart, für RS232- und Netzwerk -Verbindungen."),
        QStringLiteral("Sehr schnelle Übertragungart, wenn Netzwerkverbindung vorhanden.")};
    const int hint_n[3] = {271, 275, 273};
    T.push_back({make_label(P, QStringLiteral("Hinweise :"), 190, 70, 200), 270, false, false});
    for (int i = 0; i < 3; ++i) {
        auto* b = make_button(P, QStringLiteral("Transfer_Mode_%1").arg(i), captions[i], 10, 94 + i * 44, 170, 36);
        b->setToolTip(tips[i]);
        T.push_back({b, cap_n[i], false, false});
        T.push_back({b, tip_n[i], true, false});
        auto* h = make_label(P, hints[i], 190, 94 + i * 44, kContentW - 200, 36);
        h->setWordWrap(true);
        T.push_back({h, hint_n[i], false, false});
        Transfer_Mode[size_t(i)] = b;
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, i] { on_transfer_command(i); });
    }
    connect(Config_Assistent, &QPushButton::clicked, this, [this] { on_transfer_command(3); });
    Config_Assistent->setEnabled(false);
    Transfer_Files_Visible = make_button(P, QStringLiteral("Transfer_Files_Visible"), QStringLiteral("Liste"), 10, 236, 80);
    Transfer_Files_Visible->setToolTip(QStringLiteral("Dateienliste für gewähltes System ein- und ausblenden"));
    T.push_back({Transfer_Files_Visible, 269, false, false});
    T.push_back({Transfer_Files_Visible, 279, true, false});
    Transfer_FileLabel = make_label(P, QStringLiteral("➜"), 96, 236, 20, 24);
    Transfer_FileLabel->setObjectName(QStringLiteral("Transfer_FileLabel"));
    Transfer_FileList = new QListWidget(P);
    Transfer_FileList->setObjectName(QStringLiteral("Transfer_FileList"));
    Transfer_FileList->setGeometry(120, 236, 260, 190);
    Transfer_FileLabel->hide();
    Transfer_FileList->hide();
    allTransferModes_activ = make_button(P, QStringLiteral("allTransferModes_activ"), QString(), kContentW - 22, 70, 16, 16);
    allTransferModes_activ->setToolTip(QStringLiteral("Trotz Sperrung; alle Tranfer-Modies aktivieren"));
    T.push_back({allTransferModes_activ, 277, true, false});
    connect(Transfer_Files_Visible, &QPushButton::clicked, this, [this] {
        const bool show = !Transfer_FileLabel->isVisible();
        Transfer_FileLabel->setVisible(show);
        Transfer_FileList->setVisible(show);
    });
    connect(allTransferModes_activ, &QPushButton::clicked, this, [this] {
        transfer_allowed_.fill(true);
        update_command_entries();
    });
    wire_chooser(3);
}

// ---------------------------------------------------------------------------------------------
// Load
void KVL_Studio_Mainform::status_text(int n, const QString& german)
{
    show_status(text(n, german));
}

void KVL_Studio_Mainform::show_status(const QString& t)
{
    frame_.RS_Progr_InfoLabel->setText(t);
    frame_.RS_Progr_InfoLabel->repaint();
}

bool KVL_Studio_Mainform::Programm_Initialisierung()
{
    st_.Programm_Version = korvex_version();
    const WriteResult made = init_settings_file(st_);
    status_text(570, QStringLiteral("Initialisierung"));
    auto fatal = [this](const QString& message) {
        if (QWidget* s = frame_.splash())
            s->close();
        PromptService::message(&frame_, message, text(562, QStringLiteral("Programm Initialisierungs-Fehler")),
                               QMessageBox::Critical);
    };
    if (!read_link_and_catalogue_settings(st_)) {
        // A settings file that could not be made from the template says why.
        fatal(with_reason(text(561, QStringLiteral("KVL_Studio.ini   -Datei fehlt oder ist fehlerhaft !!")), made));
        return false;
    }
    status_text(569, QStringLiteral("lade Geräteliste"));
    DEV_SYSTEM_List->clear();
    for (const CatalogueDevice& d : read_device_list(st_.catalogue())) {
        auto* item = new QListWidgetItem(d.code, DEV_SYSTEM_List);
        item->setData(Qt::UserRole, d.key);
    }
    if (DEV_SYSTEM_List->count() == 0) {
        st_.Init_Fehler = 2;
        fatal(text(563, QStringLiteral("KVL_List.dev   -Datei fehlt oder ist fehlerhaft !!")));
        return false;
    }
    DEV_SYSTEM_List->setCurrentRow(0);
    status_text(564, QStringLiteral("Programmpfade definieren"));
    read_folders_and_options(st_);
    status_text(565, QStringLiteral("RSC-Programmteil initialisieren"));
    status_text(566, QStringLiteral("IRC-Programmteil initialisieren"));
    status_text(0, QStringLiteral(" "));
    return true;
}

bool KVL_Studio_Mainform::load()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates, Qt::WindowStates now) { follow_window_state(now); });
    Sprachtexte_setzen();
    if (!Programm_Initialisierung())
        return false;
    enable_project_menus(false);
    QString cmd = trim_blanks(st_.Kommandozeile);
    if (!cmd.isEmpty()) {
        // A path relative to the shell's folder is kept whole, so that the recent list opens it later.
        cmd = QDir::cleanPath(QFileInfo(cmd).absoluteFilePath());
        if (load_project(cmd))
            st_.Prog_Pfad.Projekt_Ordner = QFileInfo(cmd).absolutePath();
        if (cmd.toUpper().endsWith(QLatin1String(".KVL")))
            enter_recent_file(cmd);
        st_.Kommandozeile.clear();
    }
    st_.Projekt_geaendert = 0;
    RecentFiles_Menue_aufbauen();
    return true;
}

void KVL_Studio_Mainform::Sprachtexte_setzen()
{
    if (!Sprachdatei_offen())
        return;
    for (const TextEntry& e : g_texts[this]) {
        const QString t = Sprachtext_lesen(e.n);
        if (t.isEmpty())
            continue;
        if (e.tooltip) {
            if (auto* w = qobject_cast<QWidget*>(e.target))
                w->setToolTip(t);
        } else if (auto* a = qobject_cast<QAction*>(e.target)) {
            a->setText(e.two_blanks ? QStringLiteral("  ") + t : t);
        } else if (auto* m = qobject_cast<QMenu*>(e.target)) {
            m->setTitle(t);
        } else if (auto* b = qobject_cast<QAbstractButton*>(e.target)) {
            b->setText(t);
        } else if (auto* l = qobject_cast<QLabel*>(e.target)) {
            l->setText(t);
        } else if (auto* g = qobject_cast<QGroupBox*>(e.target)) {
            g->setTitle(t);
        }
    }
    // Step pictures with the language's labels.
    const int label_n[5] = {28, 29, 30, 31, 32};
    const QString german[5] = {QStringLiteral("Systeme"), QStringLiteral("Geräte"), QStringLiteral("System Eigenschaften"),
                               QStringLiteral("Bedienung"), QStringLiteral("Datentransfer")};
    for (int i = 0; i < 5; ++i)
        Project_Steps[size_t(i)]->setIcon(QIcon(step_picture(i, text(label_n[i], german[i]))));
    relabel_tooltip(BRASKO_Logo, 283);
}

// ---------------------------------------------------------------------------------------------
// Page switch and choosers
void KVL_Studio_Mainform::Project_Steps_Click(int index)
{
    if (index < 0 || index > 4)
        return;
    for (QFrame* f : MENUE_Frame)
        f->hide();
    Projekt_Export_FileList->hide();
    QFrame* f = MENUE_Frame[size_t(index)];
    f->setGeometry(px(1395), px(450), px(20000), px(15000));
    f->show();
    setBackgroundRole(f->backgroundRole());
    current_page_ = index;
    Project_Steps[size_t(index)]->setChecked(true);
    if (index > 0 && st_.SYS_Liste_geaendert == 1) {
        Port_Collection_Frame->hide();
        Property_Collection_Frame->hide();
        Input_Collection_Frame->hide();
        Transfer_Collection_Frame->hide();
        fill_choosers();
        st_.SYS_Liste_geaendert = 0;
        transfer_folder_ = st_.project_folder();
        transfer_pattern_ = QStringLiteral("___.___");
    }
    if (st_.SYS_Liste_geaendert != 1)
        refresh_transfer_list();
}

void KVL_Studio_Mainform::fill_choosers()
{
    const QList<ChooserEntry> entries = chooser_entries(st_.projekt);
    for (QListWidget* l : AKTIV_DEV_SYSTEM_List) {
        l->clear();
        for (const ChooserEntry& e : entries) {
            auto* item = new QListWidgetItem(e.name, l);
            item->setData(Qt::UserRole, e.index);
        }
    }
}

int KVL_Studio_Mainform::chosen_system(int chooser) const
{
    QListWidget* l = AKTIV_DEV_SYSTEM_List[size_t(chooser)];
    QListWidgetItem* item = l->currentItem();
    if (!item || !item->isSelected())
        return 0;
    return item->data(Qt::UserRole).toInt();
}

void KVL_Studio_Mainform::choose_system(int chooser, int sys_index)
{
    QListWidget* l = AKTIV_DEV_SYSTEM_List[size_t(chooser)];
    for (int r = 0; r < l->count(); ++r) {
        if (l->item(r)->data(Qt::UserRole).toInt() == sys_index) {
            if (chosen_system(chooser) == sys_index)
                chooser_clicked(chooser); // no change of the selection: run the page as a click does
            else
                l->setCurrentRow(r);
            return;
        }
    }
}

void KVL_Studio_Mainform::wire_chooser(int i)
{
    // A chooser runs its page whenever its choice changes (mouse, arrow keys or code) and on a click
    // on the entry already chosen.
    QListWidget* l = AKTIV_DEV_SYSTEM_List[size_t(i)];
    l->viewport()->installEventFilter(this);
    l->viewport()->setProperty("chooser", i);
    connect(l, &QListWidget::itemSelectionChanged, this, [this, i] {
        if (chosen_system(i) < 1)
            return;
        chooser_ran_[size_t(i)] = true;
        chooser_clicked(i);
    });
    connect(l, &QListWidget::itemClicked, this, [this, i] {
        if (!chooser_ran_[size_t(i)])
            chooser_clicked(i);
        chooser_ran_[size_t(i)] = false;
    });
}

void KVL_Studio_Mainform::chooser_clicked(int i)
{
    switch (i) {
    case 0:
        Port_Collection_Frame->show();
        show_ports();
        FlatScrollBar1->setValue(0);
        break;
    case 1:
        Property_Collection_Frame->show();
        show_properties();
        break;
    case 2:
        Input_Collection_Frame->show();
        show_operation();
        break;
    case 3: {
        Transfer_Collection_Frame->show();
        const int k = chosen_system(3);
        if (k > 0) {
            transfer_folder_ = st_.project_folder();
            transfer_pattern_ = transfer_file_pattern(st_.projekt.sys(k));
            refresh_transfer_list();
            show_transfer();
        }
        break;
    }
    default: break;
    }
}

void KVL_Studio_Mainform::refresh_transfer_list()
{
    Transfer_FileList->clear();
    if (!transfer_folder_.isEmpty())
        Transfer_FileList->addItems(list_folder(transfer_folder_, transfer_pattern_));
}

// ---------------------------------------------------------------------------------------------
// Page fillers
void KVL_Studio_Mainform::refresh_system_view()
{
    show_system_view(System_Ansicht_aktualisieren(st_));
}

void KVL_Studio_Mainform::show_system_view(const SystemViewModel& m)
{
    updating_names_ = true;
    for (int s = 1; s <= kSystemSlots; ++s) {
        const SystemSlotView& v = m.slot_views[size_t(s - 1)];
        QFrame* fr = SYS_Collection_Frame[size_t(s)];
        fr->setVisible(v.visible);
        if (!v.visible)
            continue;
        fr->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }")
                              .arg(fr->objectName(), css_colour(v.marked ? kSlotMarkedColour : kSlotNormalColour)));
        fr->setProperty("marked", v.marked);
        SYS_Collection_DATSatz[size_t(s)]->setText(QString::number(v.index));
        SYS_Collection_Typ[size_t(s)]->setText(v.typ);
        QLineEdit* name = SYS_Collection_Name[size_t(s)];
        name->setText(v.name);
        if (!name->hasFocus())
            name->setCursorPosition(0); // a long name shows its beginning
        SYS_Collection_Pic[size_t(s)]->clear();
        QPixmap pm;
        if (!v.picture.isEmpty() && pm.load(v.picture))
            SYS_Collection_Pic[size_t(s)]->setPixmap(pm.scaled(80, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    updating_names_ = false;
    if (m.refreshed) {
        SYS_CollectionCounter->setText(QString::number(m.live));
        SYSTEM_Loeschen->setVisible(m.delete_visible);
    }
}

void KVL_Studio_Mainform::show_ports()
{
    const int k = chosen_system(0);
    if (k < 1)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PortPageModel m = Ports_anzeigen(st_, k, IN_OUT_Mode[1]->isChecked());
    show_port_page(m);
    QApplication::restoreOverrideCursor();
}

void KVL_Studio_Mainform::show_port_page(const PortPageModel& m)
{
    if (!m.valid)
        return;
    const QString neu = text(11, Port_Neu_Button[1]->text());
    const QString bib = text(203, Port_Biblio_Button[1]->text());
    const QString bea = text(4, Port_Bearbeiten_Button[1]->text());
    for (int n = 1; n <= kPortRows; ++n) {
        const PortRowView& r = m.rows[size_t(n - 1)];
        Port_Single_Frame[size_t(n)]->setVisible(r.visible);
        if (!r.visible)
            continue;
        Port_Num_Label[size_t(n)]->setText(QString::number(r.number));
        Port_ID_Label[size_t(n)]->setText(r.kind_label);
        Port_ID_Label[size_t(n)]->setStyleSheet(QStringLiteral("color: %1;").arg(css_colour(r.kind_colour)));
        Port_Name_Label[size_t(n)]->setVisible(r.name_visible);
        Port_Name_Label[size_t(n)]->setText(r.name);
        Port_Name_Label[size_t(n)]->setStyleSheet(
            r.name_grey ? QStringLiteral("background: %1;").arg(css_colour(kRelayNameColour)) : QString());
        Port_Neu_Button[size_t(n)]->setVisible(r.neu);
        Port_Biblio_Button[size_t(n)]->setVisible(r.biblio);
        Port_Bearbeiten_Button[size_t(n)]->setVisible(r.bearbeiten);
        Port_Loesch_Button[size_t(n)]->setVisible(r.loesch);
        Port_IP_Button[size_t(n)]->setVisible(r.ip);
        if (r.neu)
            Port_Neu_Button[size_t(n)]->setText(neu);
        if (r.biblio)
            Port_Biblio_Button[size_t(n)]->setText(bib);
        if (r.bearbeiten)
            Port_Bearbeiten_Button[size_t(n)]->setText(bea);
        if (r.loesch)
            Port_Loesch_Button[size_t(n)]->setText(QStringLiteral("-"));
        if (r.ip)
            Port_IP_Button[size_t(n)]->setText(QStringLiteral("IP"));
    }
    FlatScrollBar1->setMaximum(std::max(0, last_port_row() - kRowsShown) * kRowSpacing);
    FlatScrollBar1->setVisible(m.scrollbar_visible);
    update_opener_buttons();
}

void KVL_Studio_Mainform::show_properties()
{
    const PropertyPageModel m = Eigenschaften_anzeigen(st_, chosen_system(1));
    if (!m.valid)
        return;
    const QList<QWidget*> macro{PROPERTY_StartMacro[0], PROPERTY_StartMacro[1], PROPERTY_StartMacro[2],
                                PROPERTY_EndeMacro[0], PROPERTY_EndeMacro[1], PROPERTY_EndeMacro[2],
                                PROPERTY_Neu[1], PROPERTY_Bibliothek[1], PROPERTY_Bearbeiten[1],
                                PROPERTY_Loeschen[1], Label24, Label27,
                                Image16, Image18, Image19,
                                Image21, PROPERTY_Pfeil_Frame[0], PROPERTY_Pfeil_Frame[1]};
    for (QWidget* w : macro)
        w->setVisible(m.macros);
    for (int i = 0; i < 3; ++i)
        Label_ohne[size_t(i)]->setVisible(!m.macros);
    for (QWidget* w : {static_cast<QWidget*>(PROPERTY_Neu[0]), static_cast<QWidget*>(PROPERTY_Bibliothek[0]),
                       static_cast<QWidget*>(PROPERTY_Bearbeiten[0]), static_cast<QWidget*>(PROPERTY_Loeschen[0])})
        w->setVisible(m.emails);
    Label_ohne[3]->setVisible(!m.emails);
    PROPERTY_Bearbeiten[2]->setVisible(m.variables);
    Image9->setVisible(m.variables);
    Label_ohne[4]->setVisible(!m.variables);
}

void KVL_Studio_Mainform::show_operation()
{
    const OperationPageModel m = Bedienung_anzeigen(st_, chosen_system(2));
    if (!m.valid)
        return;
    for (int i = 0; i < 3; ++i)
        INPUT_Single_Frame[size_t(i)]->setVisible(m.frames[size_t(i)]);
}

void KVL_Studio_Mainform::show_transfer()
{
    const TransferPageModel m = Transfer_anzeigen(st_, chosen_system(3));
    if (!m.valid)
        return;
    for (int i = 0; i < 3; ++i)
        transfer_allowed_[size_t(i)] = m.enabled[size_t(i)];
    update_command_entries();
    if (m.no_transfer_message)
        PromptService::message(this,
                               text(309, QStringLiteral("Für das gewählte System ist kein Daten-Transfer notwendig !!")) + QStringLiteral("\r\n\r\n") + text(310, QStringLiteral("Die volle Funktionsfähigkeit ist ohne Transfer gewährleistet.")),
                               text(311, QStringLiteral("Wichtiger Hinweis")), QMessageBox::Information);
}

// ---------------------------------------------------------------------------------------------
// Project state
void KVL_Studio_Mainform::set_project_open(bool open)
{
    st_.project_open = open;
    Form_Top->setVisible(open);
    Main_Steps->setVisible(open);
    if (!open) {
        for (QFrame* f : MENUE_Frame)
            f->hide();
        Projekt_Export_FileList->hide();
        current_page_ = -1;
    }
    BRASKO_Logo->lower();
}

bool KVL_Studio_Mainform::load_project(const QString& path)
{
    const ProjectLoadStatus r = Projekt_laden(st_.projekt, path);
    const QString file_text = text(3, QStringLiteral("Datei")) + QStringLiteral(":   ") + trim_blanks(path) + QStringLiteral("   ");
    if (r == ProjectLoadStatus::NotProjectFile) {
        PromptService::message(this, file_text + text(567, QStringLiteral("ist keine Kavelo Projektdatei !!")),
                               QStringLiteral("Kavelo Studio"), QMessageBox::Critical);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (r == ProjectLoadStatus::NoSystems) {
        QApplication::restoreOverrideCursor();
        PromptService::message(this, file_text + text(568, QStringLiteral("hat keine Systemdaten !!")),
                               QStringLiteral("Kavelo Studio"), QMessageBox::Critical);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    Project_Name->setText(st_.projekt.Projekt_Name);
    set_project_open(true);
    st_.SYS_Anzeige_Start = 1;
    st_.SYS_Liste_geaendert = 1;
    st_.Projekt_geaendert = 0;
    SYS_CollectionCounter->setText(QStringLiteral("0"));
    SYSTEM_Loeschen->hide();
    refresh_system_view();
    Project_Steps_Click(0);
    enable_project_menus(true);
    QApplication::restoreOverrideCursor();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Events
void KVL_Studio_Mainform::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Qt clears the sub window's maximised flag for the length of every resize it makes, so the rule follows
    // the state the sub window reports, never that flag. A resize in the reduced state is undone once the
    // event has passed (it may be the step into the maximised state).
    if (reduced_)
        QTimer::singleShot(0, this, [this] {
            if (reduced_)
                apply_resize_rule();
        });
    else
        apply_resize_rule();
    Form_Top->resize(width(), Form_Top->height());
    Main_Steps->resize(Main_Steps->width(), std::max(height() - px(450), 420));
}

void KVL_Studio_Mainform::set_window_state(Qt::WindowState state)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowState(state);
}

void KVL_Studio_Mainform::follow_window_state(Qt::WindowStates now)
{
    if (now & Qt::WindowMinimized)
        return;
    reduced_ = !(now & Qt::WindowMaximized);
    apply_resize_rule();
}

void KVL_Studio_Mainform::apply_resize_rule()
{
    if (!reduced_) {
        setEnabled(true);
        BRASKO_Logo->move(std::max(px(1395), width() / 2 - kLogoW / 2),
                          std::max(px(445), height() / 2 - kLogoH / 2 - px(550)));
        return;
    }
    setEnabled(false);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub->isMinimized())
        return;
    const QSize target = (st_.Uebergabe_DevNr != 0 || st_.Uebergabe_Port != 0) ? QSize(twips_to_pixels(7230), twips_to_pixels(490))
                                                                               : QSize(1, 1);
    if (sub->size() != target)
        sub->resize(target);
}

bool KVL_Studio_Mainform::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel && (watched == FlatScrollBar1 || watched == port_area_ ||
                                       (watched->isWidgetType() && port_area_->isAncestorOf(static_cast<QWidget*>(watched))))) {
        // One row per notch, like the arrows; turning the wheel away from the user scrolls up.
        wheel_rest_ += static_cast<QWheelEvent*>(e)->angleDelta().y();
        const int notches = wheel_rest_ / 120;
        wheel_rest_ -= notches * 120;
        FlatScrollBar1->setValue(FlatScrollBar1->value() - notches * kRowSpacing);
        e->accept();
        return true;
    }
    if (watched == BRASKO_Logo) {
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
            const QPointF p = static_cast<QMouseEvent*>(e)->position();
            const double x = p.x() * kTwipsPerPixel, y = p.y() * kTwipsPerPixel;
            const bool inside = x > 1800 && x < 3400 && y > 4755 && y < 4980;
            if (e->type() == QEvent::MouseMove) {
                BRASKO_Logo->setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
                BRASKO_Logo->setToolTip(inside ? text(283, QStringLiteral("Kavelo Homepage aufrufen")) : QString());
            } else if (inside) {
                shell_open(kHomePage);
            }
        }
        return false;
    }
    if (watched == Image1) {
        if (e->type() == QEvent::MouseButtonPress) {
            Projekt_Export_FileList->clear();
            Projekt_Export_FileList->addItems(export_file_names(st_.project_folder()));
            Projekt_Export_FileList->setToolTip(QStringLiteral("Projekt-Pfad= ") + trim_blanks(st_.project_folder()));
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            const bool show = !Projekt_Export_FileList->isVisible();
            if (show) {
                Projekt_Export_FileList->clear();
                Projekt_Export_FileList->addItems(export_file_names(st_.project_folder()));
                Projekt_Export_FileList->raise();
            }
            Projekt_Export_FileList->setVisible(show);
        }
        return false;
    }
    if (watched == DEV_SYSTEM_List && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            on_SYSTEM_Hinzufuegen();
            return true;
        }
        return false;
    }
    if (watched == Project_Name && e->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, Project_Name, [this] { Project_Name->selectAll(); });
        return false;
    }
    const QVariant chooser = watched->property("chooser");
    if (chooser.isValid() && e->type() == QEvent::MouseButtonPress)
        chooser_ran_[size_t(chooser.toInt())] = false;
    const QVariant slot = watched->property("slot");
    if (slot.isValid()) {
        const int s = slot.toInt();
        if (qobject_cast<QLabel*>(watched) && e->type() == QEvent::MouseButtonPress) {
            on_SYS_Collection_Pic(s);
            return true;
        }
        if (qobject_cast<QLineEdit*>(watched)) {
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(e)->key();
                st_.SYS_Liste_geaendert = 1;
                const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
                if (!arrow && key != Qt::Key_Return && key != Qt::Key_Enter)
                    st_.Projekt_geaendert = 1;
            } else if (e->type() == QEvent::FocusIn) {
                auto* edit = static_cast<QLineEdit*>(watched);
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void KVL_Studio_Mainform::slot_scroll(bool up)
{
    const int start = up ? system_scroll_up(st_, int(Val(SYS_CollectionCounter->text())))
                         : system_scroll_down(st_);
    if (start > 0) {
        st_.SYS_Anzeige_Start = start;
        refresh_system_view();
    }
}

} // namespace kvl
