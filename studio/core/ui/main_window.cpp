/*
 * Builds the studio's project window and keeps its five pages in step with the open project. The
 * constructor creates menus, step column and pages; load() then applies the language texts, reads
 * settings and catalogue and may open a project named on the command line. Page changes go through
 * Project_Steps_Click. A choice in a page's system list goes through chooser_clicked to a show_
 * method, which asks a view function for a model and copies it into the widgets. The shared state
 * st_ carries the flag that tells when those lists are out of date.
 */
#include "studio/core/ui/main_window.h"

#include "common/ini_file.h"
#include "common/language.h"
#include "common/picture_file.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/prompt.h"
#include "common/ui/status_fields.h"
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

#include <algorithm>

#include <QAction>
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

// Takes a colour with blue in its high byte and gives the "#rrggbb" form that style sheets read:
// 0xC00000 becomes #0000c0.
QString css_colour(quint32 bgr)
{
    return color_from_vb(bgr).name();
}

const QString kHomePage = QStringLiteral("https://kavelo.example/");
// Rows are placed and scrolled in twips and turned into pixels at the moment of the move, so a
// step is exactly 440 and no rounding error adds up from row to row.
constexpr int kRowSpacing = 440; // twips between port rows
// Gives the port area and its scroll bar their height, 11 * 440 = 4840 twips, and the bar its page
// step. show_port_page also uses it to work out how far the bar may go.
constexpr int kRowsShown = 11;   // port rows the port area shows at once
constexpr int kLogoW = 240, kLogoH = 340;
// A port row at the window's least width: its width, its name label's, and where its buttons start.
constexpr int kPortRowW = 446, kPortNameW = 130;
// Left edges of Neu, Bibliothek, Bearbeiten, "-" and IP. With the widths in build_port_row they
// fill the row: the last button starts at 420, is 26 wide and ends at 446, which is kPortRowW. A
// change of one width moves the edges after it.
constexpr int kPortButtonX[5] = {190, 234, 308, 396, 420};

} // namespace

// Creates the widgets and leaves reading files and opening a project to load(), which can report
// failure to its caller. The menus come first because update_command_entries, called at the end,
// works on their entries. The five page frames have to exist before the build_page methods fill
// them.
KVL_Studio_Mainform::KVL_Studio_Mainform(KorvexState& st, MDIForm1& frame, QWidget* parent)
    : QWidget(parent), st_(st), frame_(frame)
{
    setObjectName(QStringLiteral("KVL_Studio_Mainform"));
    setWindowTitle(QStringLiteral("Kavelo Studio"));
    setAutoFillBackground(true);
    build_menus();

    // Project bar.
    form_top_ = new QFrame(this);
    form_top_->setObjectName(QStringLiteral("Form_Top"));
    form_top_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The width of 2000 is just a start value; resizeEvent fits the bar to the window.
    form_top_->setGeometry(0, 0, 2000, twips_to_pixels(450));
    label4_ = new QLabel(QStringLiteral("Projekt-Name :"), form_top_);
    label4_->setGeometry(twips_to_pixels(1395), 6, 100, 18);
    // The number names the text's entry in the language file. Remembering a widget changes nothing
    // yet: Sprachtexte_setzen applies the remembered entries during load().
    texts_.remember(label4_, 33);
    project_name_ = new QLineEdit(form_top_);
    project_name_->setObjectName(QStringLiteral("Project_Name"));
    // Keeps the input within the width that the name has in the project's header record.
    project_name_->setMaxLength(PROJEKT_Kopfsatz::kNameWidth);
    project_name_->setGeometry(twips_to_pixels(1395) + 105, 4, 400, 22);
    project_name_->installEventFilter(this);
    form_top_->hide();

    build_steps();

    // Logo of the empty window.
    brasko_logo_ = new QLabel(this);
    brasko_logo_->setObjectName(QStringLiteral("BRASKO_Logo"));
    brasko_logo_->setFixedSize(kLogoW, kLogoH);
    {
        // The logo is painted here, not read from a file. The print command below passes this same
        // pixmap on to print_project, so a change here shows on paper too.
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
        // This rectangle is also the logo's link area. eventFilter tests x from 1800 to 3400 (1800
        // + 1600) and y from 4755 to 4980 (4755 + 225) in twips, so text and test have to move
        // together.
        p.drawText(QRect(twips_to_pixels(1800), twips_to_pixels(4755), twips_to_pixels(1600), twips_to_pixels(225)), Qt::AlignCenter, QStringLiteral("kavelo.example"));
        // The painter has to be finished before the pixmap is handed to the label, because a
        // pixmap should not be copied while it is being painted on.
        p.end();
        brasko_logo_->setPixmap(pm);
    }
    // Without tracking, move events arrive only while a mouse button is held down, and the cursor
    // would not change over the link.
    brasko_logo_->setMouseTracking(true);
    texts_.remember_tooltip(brasko_logo_, 283);
    brasko_logo_->installEventFilter(this);

    for (int i = 0; i < 5; ++i) {
        menue_frame_[size_t(i)] = new QFrame(this);
        menue_frame_[size_t(i)]->setObjectName(QStringLiteral("MENUE_Frame_%1").arg(i));
        menue_frame_[size_t(i)]->setAutoFillBackground(true);
        menue_frame_[size_t(i)]->hide();
    }
    build_page0();
    build_page1();
    build_page2();
    build_page3();
    build_page4();
    // Program options and the project print-out.
    commands_[StudioCommand::ProgramOptions] = [this] { show_options_dialog(st_, this); };
    // The name is read from the edit field when the command runs, so the print-out shows what
    // stands there at that moment.
    commands_[StudioCommand::PrintProject] = [this] {
        print_project(st_, project_name_->text(), brasko_logo_->pixmap().toImage(), this);
    };
    wire_page_commands();
    // Runs after the commands above are in the map, since the menu entries are enabled by what the
    // map holds.
    update_command_entries();
}

KVL_Studio_Mainform::~KVL_Studio_Mainform() = default;

// ---------------------------------------------------------------------------------------------
// Menus
void KVL_Studio_Mainform::build_menus()
{
    menu_bar_ = new QMenuBar();
    menu_bar_->setObjectName(QStringLiteral("menu_bar"));
    // Adds an entry, gives it its object name and remembers its text number. With two_blanks the
    // two leading blanks are passed along as well, to match design captions such as "  Neu" that
    // start with them.
    auto act = [&](QMenu* m, const char* name, const QString& caption, int n, bool two_blanks = false) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (two_blanks)
            texts_.remember(a, n, QStringLiteral("  "));
        else
            texts_.remember(a, n);
        return a;
    };
    menu_projekt_ = menu_bar_->addMenu(QStringLiteral("Projekt"));
    menu_projekt_->setObjectName(QStringLiteral("menu_Projekt"));
    texts_.remember(menu_projekt_, 9);
    menu_projekt_neu_ = act(menu_projekt_, "menu_Projekt_Neu", QStringLiteral("  Neu"), 11, true);
    menu_projekt_oeffnen_ = act(menu_projekt_, "menu_Projekt_Oeffnen", QStringLiteral("  Oeffnen"), 12, true);
    menu_projekt_speichern_ = act(menu_projekt_, "menu_Projekt_Speichern", QStringLiteral("  Speichern"), 13, true);
    menu_projekt_schliessen_ = act(menu_projekt_, "menu_Projekt_Schliessen", QStringLiteral("  Schließen"), 14, true);
    // Menu pictures of the first four entries.
    const QStyle::StandardPixmap pics[4] = {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DialogSaveButton,
                                            QStyle::SP_DialogCloseButton};
    // Taken at this point because the menu holds just the four entries added so far. Picture i
    // belongs to entry i, so a new entry among them needs a picture at the same place.
    const QList<QAction*> first = menu_projekt_->actions();
    for (int i = 0; i < 4 && i < first.size(); ++i)
        first[i]->setIcon(style()->standardIcon(pics[i]));
    menu_projekt_->addSeparator();
    // The entries for recent files start without a caption and hidden; load() calls
    // RecentFiles_Menue_aufbauen at its end. They count from 1, both in the array and in the
    // number given to on_mnuRecentFile.
    for (int i = 1; i <= kRecentFiles; ++i) {
        QAction* a = menu_projekt_->addAction(QString());
        a->setObjectName(QStringLiteral("mnuRecentFile_%1").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { on_mnuRecentFile(i); });
        mnurecentfile_[size_t(i)] = a;
    }
    menu_projekt_->addSeparator();
    menu_projekt_projekt_export_ = act(menu_projekt_, "menu_Projekt_Projekt_Export", QStringLiteral("Projekt exportieren"), 15);
    menu_projekt_drucken_ = act(menu_projekt_, "menu_Projekt_drucken", QStringLiteral("Drucken"), 889);
    menu_projekt_->addSeparator();
    programmbeenden_ = act(menu_projekt_, "ProgrammBeenden", QStringLiteral("Programm beenden"), 16);

    menu_optionen_ = menu_bar_->addMenu(QStringLiteral("Optionen"));
    menu_optionen_->setObjectName(QStringLiteral("menu_Optionen"));
    texts_.remember(menu_optionen_, 7);
    menu_optionen_progoptionen_ = act(menu_optionen_, "menu_Optionen_ProgOptionen", QStringLiteral("Programm Optionen"), 17);

    menu_extras_ = menu_bar_->addMenu(QStringLiteral("Extras"));
    menu_extras_->setObjectName(QStringLiteral("menu_Extras"));
    texts_.remember(menu_extras_, 6);
    mnu_extras_verbindung_ = act(menu_extras_, "mnu_Extras_Verbindung", QStringLiteral("Verbindung"), 18);
    mnu_extras_terminal_ = act(menu_extras_, "mnu_Extras_Terminal", QStringLiteral("Terminal"), 19);
    menu_extras_->addSeparator();
    mnu_extras_rsc_ = act(menu_extras_, "mnu_Extras_RSC", QStringLiteral("RSC-Dateiverwaltung starten"), 20);
    mnu_extras_irc_ = act(menu_extras_, "mnu_Extras_IRC", QStringLiteral("IRC-Dateiverwaltung starten"), 21);
    menu_extras_->addSeparator();
    mnu_extras_firmware_ = menu_extras_->addMenu(QStringLiteral("Firmware"));
    mnu_extras_firmware_->setObjectName(QStringLiteral("mnu_Extras_Firmware"));
    texts_.remember(mnu_extras_firmware_, 23);
    mnu_extras_firmware_update_ = act(mnu_extras_firmware_, "mnu_Extras_Firmware_Update", QStringLiteral("Update"), 24);

    menu_info_ = menu_bar_->addMenu(QStringLiteral("Info"));
    menu_info_->setObjectName(QStringLiteral("menu_Info"));
    texts_.remember(menu_info_, 8);
    menu_info_proginfo_ = act(menu_info_, "menu_Info_ProgInfo", QStringLiteral("Programm Info"), 25);

    connect(menu_projekt_neu_, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Neu);
    connect(menu_projekt_oeffnen_, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Oeffnen);
    connect(menu_projekt_speichern_, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Speichern);
    connect(menu_projekt_schliessen_, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Schliessen);
    connect(menu_projekt_projekt_export_, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_Projekt_Export);
    connect(menu_projekt_drucken_, &QAction::triggered, this, &KVL_Studio_Mainform::on_menu_Projekt_drucken);
    connect(programmbeenden_, &QAction::triggered, this, &KVL_Studio_Mainform::on_ProgrammBeenden);
    connect(menu_info_proginfo_, &QAction::triggered, this, [this] {
        KVL_Studio_Impressum dlg(st_, frame_.windowIcon(), &frame_);
        dlg.exec();
    });
    // The command is looked up when the entry is chosen, not when it is connected, so set_command
    // can install or replace an action later without a new connection. The second test matters as
    // well: calling an empty std::function throws.
    auto wire = [this](QAction* a, StudioCommand c) {
        connect(a, &QAction::triggered, this, [this, c] {
            auto it = commands_.find(c);
            if (it != commands_.end() && it->second)
                it->second();
        });
    };
    wire(menu_optionen_progoptionen_, StudioCommand::ProgramOptions);
    wire(mnu_extras_verbindung_, StudioCommand::Connection);
    wire(mnu_extras_terminal_, StudioCommand::Terminal);
}

// Installs the action for a command and updates the menu entries at once. Passing an empty
// function takes the command away again, because update_command_entries treats an empty entry like
// a missing one.
void KVL_Studio_Mainform::set_command(StudioCommand c, std::function<void()> action)
{
    commands_[c] = std::move(action);
    update_command_entries();
}

void KVL_Studio_Mainform::update_command_entries()
{
    // The count comes first because at() throws for a command that was never entered; the second
    // part is false for an empty function.
    auto has = [this](StudioCommand c) { return commands_.count(c) && commands_.at(c); };
    menu_optionen_progoptionen_->setEnabled(has(StudioCommand::ProgramOptions));
    mnu_extras_verbindung_->setEnabled(has(StudioCommand::Connection));
    mnu_extras_terminal_->setEnabled(has(StudioCommand::Terminal));
    // The Save entry's state doubles as the sign that project commands are allowed. Printing needs
    // that and an installed command, so Save has to be set before this method is called.
    menu_projekt_drucken_->setEnabled(menu_projekt_speichern_->isEnabled() && has(StudioCommand::PrintProject));
    update_opener_buttons();
}

// Turns the entries that need an open project on or off. The closing call works out Print again
// from the new Save state, so with on = true and no print command installed, Print still ends up
// disabled.
void KVL_Studio_Mainform::enable_project_menus(bool on)
{
    menu_projekt_speichern_->setEnabled(on);
    menu_projekt_projekt_export_->setEnabled(on);
    menu_projekt_schliessen_->setEnabled(on);
    menu_projekt_drucken_->setEnabled(on);
    update_command_entries();
}

// ---------------------------------------------------------------------------------------------
// Step column
QPixmap KVL_Studio_Mainform::step_picture(int index, const QString& label) const
{
    // Draws one 80 x 56 button picture on a transparent ground. With radius 13 and centre 15 the
    // circle reaches from y = 2 to y = 28, and the label goes into the space under it. The
    // language texts call this again with a translated label, so the text's width is measured each
    // time.
    const int w = 80, h = 56;
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[5] = {QColor(40, 90, 170), QColor(30, 130, 90), QColor(150, 90, 30), QColor(120, 50, 140),
                               QColor(160, 40, 40)};
    // The step's number in a circle at the top; the label below it.
    const int radius = 13, centre = 2 + radius;
    p.setBrush(colours[index]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(w / 2, centre), radius, radius);
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    f.setPointSize(11);
    p.setFont(f);
    p.drawText(QRect(w / 2 - radius, 2, 2 * radius, 2 * radius), Qt::AlignCenter, QString::number(index + 1));
    f.setPointSize(7);
    f.setBold(false);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetrics fm(f);
    if (index == 2 && label.contains(QLatin1Char(' '))) {
        // split at the first blank, each line ending 4 pixels before the right edge; the first
        // line 3 pixels clear of the circle, the second under it
        const QString a = label.section(QLatin1Char(' '), 0, 0);
        // Everything after the first blank goes into the second line: "System Eigenschaften" gives
        // "System" and "Eigenschaften", while a label of three words keeps its last two together.
        const QString b = label.section(QLatin1Char(' '), 1);
        const int first = centre + radius + 3 + fm.ascent();
        p.drawText(w - 4 - fm.horizontalAdvance(a), first, a);
        p.drawText(w - 4 - fm.horizontalAdvance(b), first + fm.lineSpacing(), b);
    } else {
        // drawText takes the baseline, so the text's top edge lies at row - 4, which is 38 for the
        // first and last step and 40 for the others. A label of step 2 without a blank is drawn
        // here too, on one centred line.
        const int row = (index == 0 || index == 4) ? 42 : 44;
        p.drawText((w - fm.horizontalAdvance(label)) / 2, row + fm.ascent() - 4, label);
    }
    return pm;
}

void KVL_Studio_Mainform::build_steps()
{
    // Lays out the column: five buttons, 66 pixels apart from y = 24, the last ending at 350, and
    // the folder picture from 362 to 394. resizeEvent keeps the column at least 420 high, so a new
    // button or a larger step needs a larger minimum there.
    main_steps_ = new QFrame(this);
    main_steps_->setObjectName(QStringLiteral("Main_Steps"));
    main_steps_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    main_steps_->setGeometry(0, twips_to_pixels(450), twips_to_pixels(1395), 2000);
    label1_ = new QLabel(QStringLiteral("Menue"), main_steps_);
    label1_->setGeometry(4, 4, twips_to_pixels(1395) - 8, 16);
    label1_->setAlignment(Qt::AlignCenter);
    texts_.remember(label1_, 34);
    const QString labels[5] = {QStringLiteral("Systeme"), QStringLiteral("Geräte"), QStringLiteral("System Eigenschaften"),
                               QStringLiteral("Bedienung"), QStringLiteral("Datentransfer")};
    const QString tips[5] = {QStringLiteral("Zusammenstellung der Systemgeräte"),
                             QStringLiteral("Anschluss-Geräte bestimmen"),
                             QStringLiteral("System-Eigenschaften und -Dateien bestimmen"),
                             QStringLiteral("Funkbedienteile und Systemeingänge konfigurieren"),
                             QStringLiteral("Datenzusammenfassung und Transfer / Konfiguration")};
    const int tip_n[5] = {35, 200, 216, 253, 265};
    // In the exclusive group, checking one button releases the one before. Project_Steps_Click
    // relies on this when code and not a mouse click changes the page.
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(main_steps_);
        b->setObjectName(QStringLiteral("Project_Steps_%1").arg(i));
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setIconSize(QSize(80, 56));
        b->setIcon(QIcon(step_picture(i, labels[i])));
        b->setToolTip(tips[i]);
        b->setGeometry(3, 24 + i * 66, twips_to_pixels(1395) - 6, 62);
        texts_.remember_tooltip(b, tip_n[i]);
        group->addButton(b, i);
        // Stored before the text handler below is registered, as that handler reaches the button
        // through this array. The step captions are texts 28 to 32, one per index.
        project_steps_[size_t(i)] = b;
        // The step picture carries the language's label.
        texts_.remember_custom(28 + i, [this, i](const QString& t) { project_steps_[size_t(i)]->setIcon(QIcon(step_picture(i, t))); });
        // clicked is sent for the user's click and not for setChecked, so Project_Steps_Click can
        // check the button itself without being called again.
        connect(b, &QToolButton::clicked, this, [this, i] { Project_Steps_Click(i); });
    }
    image1_ = new QLabel(main_steps_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(32, 32));
    image1_->setGeometry((twips_to_pixels(1395) - 32) / 2, 24 + 5 * 66 + 8, 32, 32);
    image1_->installEventFilter(this);
    // A child of the window and not of the narrow step column, so that it can lie over the pages.
    // eventFilter fills it, raises it and switches it on a double click on the folder picture.
    projekt_export_filelist_ = new QListWidget(this);
    projekt_export_filelist_->setObjectName(QStringLiteral("Projekt_Export_FileList"));
    projekt_export_filelist_->setGeometry(twips_to_pixels(1395) + 10, twips_to_pixels(450) + 10, 260, 200);
    projekt_export_filelist_->hide();
    main_steps_->hide();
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

// A row without "Neu" and "Bibliothek" (the relays) lends their room to a name that needs it;
// `extra` is what the window adds to the row's least width.
int name_label_width(const QLabel* l, bool file_buttons, int extra)
{
    // Without extra room the result lies between 130 and 308 - 2 - 56 = 250, where the label,
    // which starts at 56, ends two pixels before the Bearbeiten button. A relay name needing 180
    // gets 180, one needing 300 gets 250. Rows with file buttons stay at 130, because Neu starts
    // at 190.
    const int narrow = kPortNameW + extra;
    if (file_buttons)
        return narrow;
    // Text width plus the frame on both sides and four pixels of room. It measures the label's
    // present text, so the text has to be set before this is called.
    const int needed = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->frameWidth() + 4;
    return std::clamp(needed, narrow, kPortButtonX[2] - 2 - 56 + extra);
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

// The object name does real work for the buttons of page 2: their shared handler passes it to
// on_property_command to say which button was pressed. Renaming a button there changes the command
// that is sent.
QPushButton* make_button(QWidget* parent, const QString& name, const QString& t, int x, int y, int w, int h = 24)
{
    auto* b = new QPushButton(t, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, w, h);
    return b;
}

// Pages 1 to 4: chooser column on the left, the content frame beside it; both fit the restored frame.
constexpr int kChooserW = 140;
// The chooser column ends at 150, the content starts at 160 and ends at 664. port_row_extra counts
// the room beyond that edge, with a margin of 10, as extra width for the port rows.
constexpr int kContentX = 160, kContentY = 62, kContentW = 504, kContentH = 400;

QListWidget* make_chooser(QWidget* parent, int i)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(QStringLiteral("AKTIV_DEV_SYSTEM_List_%1").arg(i));
    l->setGeometry(10, 70, kChooserW, 340);
    l->setUniformItemSizes(true); // one line of text each: thousands of systems lay out in linear time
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

// Builds the page for putting systems together: the device list from the catalogue above, the
// system slots below. The slots are empty shells; show_system_view fills them and decides which
// are visible.
void KVL_Studio_Mainform::build_page0()
{
    QFrame* f = menue_frame_[0];
    texts_.remember(make_title(f, QStringLiteral("Zusammenstellung der Systemgeräte")), 35);
    texts_.remember(make_label(f, QStringLiteral("1)  Auswahl der Systemgeräte"), 10, 36, 300), 36);
    texts_.remember(make_label(f, QStringLiteral("Liste :"), 10, 58, 200), 37);
    dev_system_list_ = new QListWidget(f);
    dev_system_list_->setObjectName(QStringLiteral("DEV_SYSTEM_List"));
    dev_system_list_->setGeometry(10, 76, 200, 150);
    dev_system_list_->setToolTip(QStringLiteral("Kavelo Systemgeräte Auswahlliste"));
    dev_system_list_->installEventFilter(this);
    texts_.remember_tooltip(dev_system_list_, 46);
    texts_.remember(make_label(f, QStringLiteral("Ansicht"), 225, 58, 130), 38);
    sys_dev_image_ = new QLabel(f);
    sys_dev_image_->setObjectName(QStringLiteral("SYS_DEV_Image"));
    sys_dev_image_->setGeometry(225, 76, 130, 100);
    sys_dev_image_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    sys_dev_image_->setAlignment(Qt::AlignCenter);
    texts_.remember(make_label(f, QStringLiteral("Beschreibung :"), 370, 58, 300), 39);
    sys_dev_descript1_ = make_label(f, QString(), 370, 76, 290);
    sys_dev_descript1_->setObjectName(QStringLiteral("SYS_DEV_Descript1"));
    sys_dev_descript2_ = make_label(f, QString(), 370, 96, 290, 44);
    sys_dev_descript2_->setObjectName(QStringLiteral("SYS_DEV_Descript2"));
    sys_dev_descript2_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sys_dev_descript2_->setWordWrap(true); // long descriptions go on in a second line
    system_hinzufuegen_ = make_button(f, QStringLiteral("SYSTEM_Hinzufuegen"), QStringLiteral("Hinzufügen"), 370, 150, 130, 28);
    texts_.remember(system_hinzufuegen_, 41);
    texts_.remember(make_label(f, QStringLiteral("2)  System zusammenstellen"), 10, 240, 300), 43);
    texts_.remember(make_label(f, QStringLiteral("System-Netzwerk Geräteanzahl ="), 10, 262, 220), 45);
    sys_collectioncounter_ = make_label(f, QStringLiteral("0"), 232, 262, 60);
    sys_collectioncounter_->setObjectName(QStringLiteral("SYS_CollectionCounter"));
    sys_collectioncounter_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    system_loeschen_ = make_button(f, QStringLiteral("SYSTEM_Loeschen"), QStringLiteral("Markierte Entfernen"), 370, 258, 160, 26);
    system_loeschen_->hide();
    texts_.remember(system_loeschen_, 42);

    // Slot 0 is built so that slot numbers and array indexes agree. It stays hidden, gets no click
    // or edit handler, and show_system_view starts at 1.
    for (int s = 0; s <= kSystemSlots; ++s) {
        auto* fr = new QFrame(f);
        fr->setObjectName(QStringLiteral("SYS_Collection_Frame_%1").arg(s));
        fr->setFrameStyle(QFrame::Panel | QFrame::Raised);
        fr->setAutoFillBackground(true);
        // Slot 1 starts at 10 and slot 5 at 10 + 4 * 126 = 514, ending at 636. The two arrows
        // follow at 640, so another slot in the row would need them moved.
        fr->setGeometry(10 + (s - 1) * 126, 292, 122, 180);
        auto* pic = new QLabel(fr);
        pic->setObjectName(QStringLiteral("SYS_Collection_Pic_%1").arg(s));
        pic->setGeometry(21, 6, 80, 56);
        pic->setAlignment(Qt::AlignCenter);
        pic->setCursor(Qt::PointingHandCursor);
        pic->installEventFilter(this);
        // eventFilter finds the slot number through this property. The name field below has the
        // same property, and the filter tells the two apart by their widget type.
        pic->setProperty("slot", s);
        texts_.remember(make_label(fr, QStringLiteral("Typ :"), 4, 64, 30), 40);
        auto* typ = make_label(fr, QString(), 34, 64, 86);
        typ->setObjectName(QStringLiteral("SYS_Collection_Typ_%1").arg(s));
        typ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        typ->setStyleSheet(QStringLiteral("font-weight: bold;"));
        texts_.remember(make_label(fr, QStringLiteral("Name"), 4, 84, 114), 161);
        auto* name = new QLineEdit(fr);
        name->setObjectName(QStringLiteral("SYS_Collection_Name_%1").arg(s));
        name->setGeometry(4, 102, 114, 22);
        // Limits typing to the width of the name field in a system's record, so the name entered
        // fits into it.
        name->setMaxLength(SYS_Datensatz::kNameWidth);
        name->setToolTip(QStringLiteral("Eigene Namensvergabe zur Übersichtlichkeit"));
        name->installEventFilter(this);
        name->setProperty("slot", s);
        auto* btn = make_button(fr, QStringLiteral("SYS_Collection_Button_%1").arg(s), QStringLiteral("Einstellungen"), 4,
                                130, 114, 26);
        texts_.remember(btn, 44);
        // A hidden label that remembers which system the slot shows, as a number in text form.
        // show_system_view writes it and the rename handler reads it back through Val.
        auto* dat = new QLabel(QStringLiteral("0"), fr);
        dat->setObjectName(QStringLiteral("SYS_Collection_DATSatz_%1").arg(s));
        dat->hide();
        sys_collection_frame_[size_t(s)] = fr;
        sys_collection_pic_[size_t(s)] = pic;
        sys_collection_typ_[size_t(s)] = typ;
        sys_collection_name_[size_t(s)] = name;
        sys_collection_button_[size_t(s)] = btn;
        sys_collection_datsatz_[size_t(s)] = dat;
        fr->hide();
        if (s > 0) {
            connect(btn, &QPushButton::clicked, this, [this, s] { on_SYS_Collection_Button(s); });
            // textEdited reports the user's typing and not setText, so filling the slots does not
            // rename anything. The system index is read at the moment of typing, because scrolling
            // puts other systems into the same slot.
            connect(name, &QLineEdit::textEdited, this, [this, s](const QString& t) {
                if (updating_names_)
                    return;
                rename_system(st_.projekt, int(Val(sys_collection_datsatz_[size_t(s)]->text())), t);
            });
        }
    }
    updown1_up_ = new QToolButton(f);
    updown1_up_->setObjectName(QStringLiteral("UpDown1_Up"));
    updown1_up_->setArrowType(Qt::UpArrow);
    updown1_up_->setGeometry(10 + 5 * 126, 292, 22, 88);
    updown1_down_ = new QToolButton(f);
    updown1_down_->setObjectName(QStringLiteral("UpDown1_Down"));
    updown1_down_->setArrowType(Qt::DownArrow);
    updown1_down_->setGeometry(10 + 5 * 126, 384, 22, 88);
    connect(updown1_up_, &QToolButton::clicked, this, [this] { slot_scroll(true); });
    connect(updown1_down_, &QToolButton::clicked, this, [this] { slot_scroll(false); });

    connect(system_hinzufuegen_, &QPushButton::clicked, this, &KVL_Studio_Mainform::on_SYSTEM_Hinzufuegen);
    connect(system_loeschen_, &QPushButton::clicked, this, &KVL_Studio_Mainform::on_SYSTEM_Loeschen);
    // Also reacts to code: the setCurrentRow(0) in Programm_Initialisierung brings up the first
    // device this way, without a click.
    connect(dev_system_list_, &QListWidget::currentRowChanged, this, [this] { on_DEV_SYSTEM_List_selected(); });
    connect(dev_system_list_, &QListWidget::itemDoubleClicked, this, [this] { on_SYSTEM_Hinzufuegen(); });
}

void KVL_Studio_Mainform::build_page1()
{
    // The order in this method matters: rows are built, then placed, then given the event filter,
    // and the scroll bar is connected after that. The mode buttons share show_ports, which asks
    // for the input view when button 1 is checked.
    QFrame* f = menue_frame_[1];
    texts_.remember(make_title(f, QStringLiteral("Anschluss-Geräte bestimmen")), 200);
    texts_.remember(make_chooser_label(f), 201);
    texts_.remember(make_label(f, QStringLiteral("2)  Funktions-Treiberdateien bestimmen"), kContentX, 40, 400), 202);
    aktiv_dev_system_list_[0] = make_chooser(f, 0);
    port_collection_frame_ = new QGroupBox(QStringLiteral("Geräte-Anschlüsse"), f);
    port_collection_frame_->setObjectName(QStringLiteral("Port_Collection_Frame"));
    port_collection_frame_->setGeometry(kContentX, kContentY, kContentW, kContentH);
    port_collection_frame_->hide();
    auto* group = new QButtonGroup(this);
    const QString io[2] = {QStringLiteral("OUT"), QStringLiteral("IN")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(port_collection_frame_);
        b->setObjectName(QStringLiteral("IN_OUT_Mode_%1").arg(i));
        b->setText(io[i]);
        b->setCheckable(true);
        b->setGeometry(10 + i * 60, 22, 56, 24);
        group->addButton(b, i);
        in_out_mode_[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this] { show_ports(); });
    }
    // setChecked does not send clicked, so choosing OUT as the start mode does not run show_ports
    // while rows and scroll bar are still missing.
    in_out_mode_[0]->setChecked(true);
    port_area_ = new QWidget(port_collection_frame_);
    port_area_->setObjectName(QStringLiteral("port_area"));
    port_area_->setGeometry(10, 52, kPortRowW, twips_to_pixels(kRowsShown * kRowSpacing));
    for (int n = 1; n <= kPortRows; ++n)
        build_port_row(n);
    // Also writes the "top_twips" property that port_scroll reads, so it has to run once before
    // the first scroll step.
    place_port_rows(0);
    // The wheel over the rows and everything on them scrolls them.
    port_area_->installEventFilter(this);
    // findChildren sees the widgets that exist now, so this must follow the building of the rows.
    // A widget added to a row later needs the filter as well, or the wheel over it does not reach
    // the common scroll code.
    for (QWidget* c : port_area_->findChildren<QWidget*>())
        c->installEventFilter(this);
    // It has the height of the port area and stands to its right. The range starts at 0 to 0, so
    // nothing can scroll before show_port_page has set a maximum.
    flatscrollbar1_ = new QScrollBar(Qt::Vertical, port_collection_frame_);
    flatscrollbar1_->setObjectName(QStringLiteral("FlatScrollBar1"));
    flatscrollbar1_->setGeometry(460, 52, 18, twips_to_pixels(kRowsShown * kRowSpacing));
    // The bar's value is how far the rows are scrolled up (twips, 0 at the top); its range ends where the
    // down button stops (Ports_anzeigen sets it), so bar, wheel and buttons move the rows alike.
    flatscrollbar1_->setRange(0, 0);
    flatscrollbar1_->setSingleStep(kRowSpacing);
    flatscrollbar1_->setPageStep(kRowsShown * kRowSpacing);
    flatscrollbar1_->setValue(0);
    flatscrollbar1_->installEventFilter(this);
    flatscrollbar1_->hide();
    // The one place that moves the rows after they are built: arrows and wheel change the bar's
    // value and the rows follow from here. The value is turned round for the placement, so 880
    // puts row 1 at -880 and row 3 at the top.
    connect(flatscrollbar1_, &QScrollBar::valueChanged, this, [this](int v) {
        if (scroll_guard_)
            return;
        // While the guard is set, a further change of the value returns at once, so placing the
        // rows cannot start a second placement inside the first.
        scroll_guard_ = true;
        place_port_rows(-v);
        scroll_guard_ = false;
    });
    port_collection_updwn_up_ = new QToolButton(port_collection_frame_);
    port_collection_updwn_up_->setObjectName(QStringLiteral("Port_Collection_UpDwn_Up"));
    port_collection_updwn_up_->setArrowType(Qt::UpArrow);
    port_collection_updwn_up_->setGeometry(480, 52, 20, 40);
    port_collection_updwn_down_ = new QToolButton(port_collection_frame_);
    port_collection_updwn_down_->setObjectName(QStringLiteral("Port_Collection_UpDwn_Down"));
    port_collection_updwn_down_->setArrowType(Qt::DownArrow);
    port_collection_updwn_down_->setGeometry(480, 94, 20, 40);
    connect(port_collection_updwn_up_, &QToolButton::clicked, this, [this] { port_scroll(true); });
    connect(port_collection_updwn_down_, &QToolButton::clicked, this, [this] { port_scroll(false); });
    wire_chooser(0);
}

// Port row n: number, ID, name and the five file commands; hidden until the ports are shown.
void KVL_Studio_Mainform::build_port_row(int n)
{
    // The frame and its parts go into arrays indexed by port number, starting at 1. Texts, colours
    // and visibility of single parts come later from show_port_page; here the row gets its layout
    // at the least width.
    auto* row = new QFrame(port_area_);
    row->setObjectName(QStringLiteral("Port_Single_Frame_%1").arg(n));
    // Two pixels less than the distance between rows, which leaves a gap between neighbours.
    row->resize(kPortRowW, twips_to_pixels(kRowSpacing) - 2);
    auto* num = make_label(row, QString::number(n), 0, 4, 20);
    num->setObjectName(QStringLiteral("Port_Num_Label_%1").arg(n));
    num->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* id = make_label(row, QString(), 24, 4, 30);
    id->setObjectName(QStringLiteral("Port_ID_Label_%1").arg(n));
    QFont bf = id->font();
    bf.setBold(true);
    id->setFont(bf);
    // A file's name longer than its field is cut with "…" and shown whole as the field's tool tip.
    auto* name = new StatusTextLabel(row, false);
    name->setGeometry(56, 2, kPortNameW, 22);
    name->setObjectName(QStringLiteral("Port_Name_Label_%1").arg(n));
    name->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    name->setAutoFillBackground(true);
    auto* neu = make_button(row, QStringLiteral("Port_Neu_Button_%1").arg(n), QStringLiteral("Neu"), kPortButtonX[0], 1, 42);
    neu->setToolTip(QStringLiteral("Neue Funktionsdatei erstellen"));
    auto* bib = make_button(row, QStringLiteral("Port_Biblio_Button_%1").arg(n), QStringLiteral("Bibliothek"), kPortButtonX[1], 1, 72);
    bib->setToolTip(QStringLiteral("Funktionsdatei aus eigener Bibliothek wählen"));
    auto* bea = make_button(row, QStringLiteral("Port_Bearbeiten_Button_%1").arg(n), QStringLiteral("-Bearbeiten-"), kPortButtonX[2],
                            1, 86);
    bea->setToolTip(QStringLiteral("Funktionsdatei bearbeiten"));
    auto* del = make_button(row, QStringLiteral("Port_Loesch_Button_%1").arg(n), QStringLiteral("-"), kPortButtonX[3], 1, 22);
    del->setToolTip(QStringLiteral("Funktionsdatei entfernen"));
    auto* ip = make_button(row, QStringLiteral("Port_IP_Button_%1").arg(n), QStringLiteral("IP"), kPortButtonX[4], 1, 26);
    ip->setToolTip(QStringLiteral("IP-Adresse bearbeiten"));
    texts_.remember_tooltip(neu, 207);
    texts_.remember_tooltip(bib, 208);
    texts_.remember_tooltip(del, 209);
    texts_.remember_tooltip(bea, 210);
    texts_.remember_tooltip(ip, 85);
    // The position in this list is the command number given to on_port_command: 0 Neu, 1
    // Bibliothek, 2 Bearbeiten, 3 "-", 4 IP. It also matches the columns in kPortButtonX.
    QPushButton* buttons[5] = {neu, bib, bea, del, ip};
    for (int w = 0; w < 5; ++w) {
        // The file commands belong to the port editors; wired when they exist.
        buttons[w]->setEnabled(w == 4);
        connect(buttons[w], &QPushButton::clicked, this, [this, n, w] { on_port_command(n, w); });
    }
    port_single_frame_[size_t(n)] = row;
    port_num_label_[size_t(n)] = num;
    port_id_label_[size_t(n)] = id;
    port_name_label_[size_t(n)] = name;
    port_neu_button_[size_t(n)] = neu;
    port_biblio_button_[size_t(n)] = bib;
    port_bearbeiten_button_[size_t(n)] = bea;
    port_loesch_button_[size_t(n)] = del;
    port_ip_button_[size_t(n)] = ip;
    // Hidden rows count as absent: last_port_row stops at the first one, so before a system is
    // chosen there are no rows to scroll.
    row->hide();
}

// Moves the rows as one block; value is the top of row 1 in twips, 0 at rest and negative when
// scrolled. With -880, row 1 lies at -880 and row 3 at 0. The twips value is kept as a property,
// because reading it back from the pixel position would bring in rounding.
void KVL_Studio_Mainform::place_port_rows(int value)
{
    for (int n = 1; n <= kPortRows; ++n) {
        const int top = value + (n - 1) * kRowSpacing;
        port_single_frame_[size_t(n)]->setProperty("top_twips", top);
        port_single_frame_[size_t(n)]->move(0, twips_to_pixels(top));
    }
}

// Gives the number of the last row in use, 0 when there is none. It assumes that the rows in use
// follow one another from 1. isHidden asks for the row's own state, so the answer also holds while
// the page itself is not on screen.
int KVL_Studio_Mainform::last_port_row() const
{
    for (int n = 1; n <= kPortRows; ++n)
        if (port_single_frame_[size_t(n)]->isHidden())
            return n - 1;
    return kPortRows;
}

// Moves the rows by one for the arrow buttons, or not at all at either end. It reads the present
// position from the rows and writes the new one to the scroll bar, so bar and rows cannot drift
// apart. From row 1 at -440, a step down sets the bar to 880.
void KVL_Studio_Mainform::port_scroll(bool up)
{
    auto top = [this](int n) { return port_single_frame_[size_t(n)]->property("top_twips").toInt(); };
    int shift = 0;
    if (up) {
        if (top(1) <= -1)
            shift = kRowSpacing;
    } else {
        const int last = last_port_row();
        // Stops once the last row is fully in view. With 15 rows the last top is 14 * 440 = 6160;
        // four steps bring it to 4400, below 4550. That is the same end as the bar's maximum of
        // (15 - 11) * 440 = 1760.
        if (last >= 1 && top(last) >= 4550)
            shift = -kRowSpacing;
    }
    // The bar follows the rows (its change event places them).
    if (shift != 0)
        flatscrollbar1_->setValue(-(top(1) + shift));
}

void KVL_Studio_Mainform::build_page2()
{
    QFrame* f = menue_frame_[2];
    texts_.remember(make_title(f, QStringLiteral("System-Eigenschaften und -Dateien bestimmen")), 216);
    texts_.remember(make_chooser_label(f), 201);
    texts_.remember(make_label(f, QStringLiteral("2)  Makro's; Emails und Systemvariablen bearbeiten"), kContentX, 40, 400), 217);
    aktiv_dev_system_list_[1] = make_chooser(f, 1);
    property_collection_frame_ = new QFrame(f);
    property_collection_frame_->setObjectName(QStringLiteral("Property_Collection_Frame"));
    property_collection_frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    property_collection_frame_->setGeometry(kContentX, kContentY, kContentW, kContentH);
    property_collection_frame_->hide();
    build_property_groups(property_collection_frame_);
    // Arrows between start and end macro.
    for (int i = 0; i < 2; ++i) {
        auto* a = new QFrame(property_collection_frame_);
        a->setObjectName(QStringLiteral("PROPERTY_Pfeil_Frame_%1").arg(i));
        auto* l = new QLabel(i == 0 ? QStringLiteral("◀") : QStringLiteral("▶"), a);
        l->setGeometry(0, 0, 16, 16);
        // Same start positions as in arrow_tick, which keeps them in twips and takes over on its
        // first run.
        a->setGeometry(twips_to_pixels(i == 0 ? 2560 : 2430), 118, 16, 16);
        property_pfeil_frame_[size_t(i)] = a;
    }
    // The buttons share one handler and are told apart by object name, so a new button must be
    // added to this list to do anything.
    const QList<QPushButton*> all{property_startmacro_[0], property_startmacro_[1], property_startmacro_[2],
                                  property_endemacro_[0], property_endemacro_[1], property_endemacro_[2],
                                  property_neu_[0], property_neu_[1], property_bibliothek_[0],
                                  property_bibliothek_[1], property_bearbeiten_[0], property_bearbeiten_[1],
                                  property_bearbeiten_[2], property_loeschen_[0], property_loeschen_[1]};
    for (QPushButton* b : all)
        connect(b, &QPushButton::clicked, this, [this, b] { on_property_command(b->objectName(), 0); });
    // The timer runs on for as long as the window exists, about 16 times a second. arrow_tick
    // returns at once unless this page's frame is visible and its step is checked.
    property_pfeiltimer_ = new QTimer(this);
    property_pfeiltimer_->setInterval(60);
    connect(property_pfeiltimer_, &QTimer::timeout, this, [this] { arrow_tick(); });
    property_pfeiltimer_->start();
    wire_chooser(1);
}

// Start macro, system macros, end macro, e-mails and variables: icon, title, buttons and note.
void KVL_Studio_Mainform::build_property_groups(QFrame* P)
{
    // Makes one of the group pictures on the left from the style's standard icons, at 28 x 28
    // pixels.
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
        texts_.remember(l, n);
    };
    // A text number of 0 leaves the caption out of the language texts, as with the "-" buttons.
    // Caption and tool tip are separate entries, so one can be translated without the other.
    auto button = [&](const QString& name, const QString& t, int n, int x, int y, int w, int tip, const QString& tip_text) {
        auto* b = make_button(P, name, t, x, y, w);
        if (n > 0)
            texts_.remember(b, n);
        if (tip > 0) {
            b->setToolTip(tip_text);
            texts_.remember_tooltip(b, tip);
        }
        b->setEnabled(false); // commands of the macro, e-mail and variable editors
        return b;
    };
    // The note stands where the buttons of its group are, 242 pixels wide from the Neu column on.
    // show_properties shows either the buttons or the note, never both. Index i is the group from
    // top to bottom: start macro, system macros, end macro, e-mails, variables.
    auto note = [&](int i, int n, const QString& t, int y) {
        label_ohne_[size_t(i)] = make_label(P, t, kColNeu, y - 9, kContentW - kColNeu - 6, 34);
        label_ohne_[size_t(i)]->setWordWrap(true);
        label_ohne_[size_t(i)]->setObjectName(QStringLiteral("Label_ohne_%1").arg(i));
        label_ohne_[size_t(i)]->setStyleSheet(QStringLiteral("color: #800000;"));
        label_ohne_[size_t(i)]->hide();
        texts_.remember(label_ohne_[size_t(i)], n);
    };
    // Start macro
    image16_ = icon_label("Image16", QStyle::SP_MediaPlay, 8, 14);
    group_title(QStringLiteral("Start-Makro"), 218, 10);
    label24_ = make_label(P, QStringLiteral("nach Einstecken der CompactFlash"), 42, 28, 212);
    label24_->setObjectName(QStringLiteral("Label24"));
    texts_.remember(label24_, 222);
    property_startmacro_[0] = button(QStringLiteral("PROPERTY_StartMacro_0"), QStringLiteral("Bearbeiten"), 4, kColEdit, 14, 80,
                                     231, QStringLiteral("Start-Makro bearbeiten / automatische Erstellung"));
    property_startmacro_[1] = button(QStringLiteral("PROPERTY_StartMacro_1"), QStringLiteral("-"), 0, kColDel, 14, 22, 232,
                                     QStringLiteral("Start-Marko entfernen"));
    property_startmacro_[2] = button(QStringLiteral("PROPERTY_StartMacro_2"), QStringLiteral("Bibliothek"), 203, kColLib, 14,
                                     72, 230, QStringLiteral("Start-Makro aus Bibliothek wählen"));
    note(0, 223, QStringLiteral("gewähltes System hat kein Start-Makro"), 18);
    // System macros
    image18_ = icon_label("Image18", QStyle::SP_FileDialogDetailedView, 8, 84);
    group_title(QStringLiteral("System-Makros"), 219, 88);
    // The second index separates the groups that share an array: 1 is for system macros and 0 for
    // e-mails. property_bearbeiten_ has a third place, used for the variables list.
    property_neu_[1] = button(QStringLiteral("PROPERTY_Neu_1"), QStringLiteral("Neu"), 11, kColNeu, 84, 44, 233,
                              QStringLiteral("Neues System-Makro erstellen"));
    property_bibliothek_[1] = button(QStringLiteral("PROPERTY_Bibliothek_1"), QStringLiteral("Bibliothek"), 203, kColLib, 84, 72,
                                     234, QStringLiteral("System-Makro aus Bibliothek wählen"));
    property_bearbeiten_[1] = button(QStringLiteral("PROPERTY_Bearbeiten_1"), QStringLiteral("Bearbeiten"), 4, kColEdit, 84, 80,
                                     235, QStringLiteral("System-Makro(s) bearbeiten"));
    property_loeschen_[1] = button(QStringLiteral("PROPERTY_Loeschen_1"), QStringLiteral("-"), 0, kColDel, 84, 22, 236,
                                   QStringLiteral("Makro(s) entfernen"));
    note(1, 224, QStringLiteral("gewähltes System hat keine System-Makros"), 88);
    // End macro
    image19_ = icon_label("Image19", QStyle::SP_MediaStop, 8, 154);
    group_title(QStringLiteral("Ende-Makro"), 220, 150);
    label27_ = make_label(P, QStringLiteral("nach Ziehen der CompactFlash"), 42, 168, 212);
    label27_->setObjectName(QStringLiteral("Label27"));
    texts_.remember(label27_, 225);
    property_endemacro_[0] = button(QStringLiteral("PROPERTY_EndeMacro_0"), QStringLiteral("Bearbeiten"), 4, kColEdit, 154, 80,
                                    238, QStringLiteral("Ende-Makro bearbeiten / automatische Erstellung"));
    property_endemacro_[1] = button(QStringLiteral("PROPERTY_EndeMacro_1"), QStringLiteral("-"), 0, kColDel, 154, 22, 239,
                                    QStringLiteral("Ende-Makro entfernen"));
    property_endemacro_[2] = button(QStringLiteral("PROPERTY_EndeMacro_2"), QStringLiteral("Bibliothek"), 203, kColLib, 154, 72,
                                    237, QStringLiteral("Ende-Makro aus Bibliothek wählen"));
    note(2, 226, QStringLiteral("gewähltes System hat kein Ende-Makro"), 158);
    // E-mails
    image21_ = icon_label("Image21", QStyle::SP_MessageBoxInformation, 8, 224);
    group_title(QStringLiteral("Elektronische Post (Email)"), 221, 228);
    property_neu_[0] = button(QStringLiteral("PROPERTY_Neu_0"), QStringLiteral("Neu"), 11, kColNeu, 224, 44, 240,
                              QStringLiteral("Neue Email erstellen"));
    property_bibliothek_[0] = button(QStringLiteral("PROPERTY_Bibliothek_0"), QStringLiteral("Bibliothek"), 203, kColLib, 224,
                                     72, 241, QStringLiteral("Email aus Bibliothek wählen"));
    property_bearbeiten_[0] = button(QStringLiteral("PROPERTY_Bearbeiten_0"), QStringLiteral("Bearbeiten"), 4, kColEdit, 224, 80,
                                     242, QStringLiteral("Email(s) bearbeiten"));
    property_loeschen_[0] = button(QStringLiteral("PROPERTY_Loeschen_0"), QStringLiteral("-"), 0, kColDel, 224, 22, 243,
                                   QStringLiteral("Email(s) entfernen"));
    note(3, 227, QStringLiteral("gewähltes System kann keine Emails senden"), 228);
    // Variables
    image9_ = icon_label("Image9", QStyle::SP_FileDialogListView, 8, 294);
    group_title(QStringLiteral("System-Variablen"), 166, 298);
    property_bearbeiten_[2] = button(QStringLiteral("PROPERTY_Bearbeiten_2"), QStringLiteral("Liste bearbeiten"), 229, kColNeu,
                                     294, 130, 244, QStringLiteral("Variablen-Liste bearbeiten"));
    note(4, 228, QStringLiteral("gewähltes System hat keine System-Variablen"), 298);
}

// Runs the two arrows in turn. In direction 0 the right-pointing one moves right from 2430 by 10
// twips per tick while the other waits at 2560. At 2570, after 14 ticks or 840 ms, the direction
// changes, and the left-pointing one goes from 2560 down to 2420 in the same way.
void KVL_Studio_Mainform::arrow_tick()
{
    if (!property_collection_frame_->isVisible() || !project_steps_[2]->isChecked())
        return;
    QFrame* a0 = property_pfeil_frame_[0];
    QFrame* a1 = property_pfeil_frame_[1];
    // The position is kept in twips as a property, because a step of 10 twips would partly be lost
    // if it were read back from whole pixels. On the first tick the property is missing, which the
    // two tests below use to set the start positions.
    auto left = [](QFrame* f) { return f->property("left_twips").isValid() ? f->property("left_twips").toInt() : 0; };
    auto set = [](QFrame* f, int tw) {
        f->setProperty("left_twips", tw);
        f->move(twips_to_pixels(tw), f->y());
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

// Builds three boxes one below the other, 130 pixels apart, for system inputs, radio operation and
// the touch panel designer. show_operation decides which of them are visible.
void KVL_Studio_Mainform::build_page3()
{
    QFrame* f = menue_frame_[3];
    texts_.remember(make_title(f, QStringLiteral("Funkbedienteile und Systemeingänge konfigurieren")), 253);
    texts_.remember(make_chooser_label(f), 201);
    texts_.remember(make_label(f, QStringLiteral("2)  Konfiguration wählen"), kContentX, 40, 400), 255);
    aktiv_dev_system_list_[2] = make_chooser(f, 2);
    input_collection_frame_ = new QFrame(f);
    input_collection_frame_->setObjectName(QStringLiteral("Input_Collection_Frame"));
    input_collection_frame_->setGeometry(kContentX, kContentY, kContentW, kContentH);
    input_collection_frame_->hide();
    QFrame* P = input_collection_frame_;
    const QString notes[3] = {QStringLiteral("gewähltes System hat keine Event-Inputs"),
                              QStringLiteral("gewähltes System hat kein Funksystem"),
                              QStringLiteral("gewähltes System hat keinen Touchpanelserver")};
    const QString titles[3] = {QStringLiteral("System-Eingänge"), QStringLiteral("Funk-Bedienung"), QString()};
    const int title_n[3] = {254, 257, 0};
    for (int i = 0; i < 3; ++i) {
        // The note is created before its box and lies behind it at the same place. The box fills
        // its background, so it covers the note when shown; hiding the box is what makes the note
        // readable. Creating them the other way round would put the note on top.
        auto* behind = make_label(P, notes[i], 20, 10 + i * 130 + 40, 400);
        behind->setStyleSheet(QStringLiteral("color: #800000;"));
        auto* g = new QGroupBox(titles[i], P);
        g->setObjectName(QStringLiteral("INPUT_Single_Frame_%1").arg(i));
        g->setGeometry(10, 10 + i * 130, kContentW - 20, 120);
        g->setAutoFillBackground(true);
        // The third box has no title, and its 0 keeps it out of the language texts.
        if (title_n[i] > 0)
            texts_.remember(g, title_n[i]);
        g->hide();
        input_single_frame_[size_t(i)] = g;
    }
    input_sys_inputs_config_ = make_button(input_single_frame_[0], QStringLiteral("INPUT_Sys_Inputs_config"),
                                           QStringLiteral("Systemeingänge konfigurieren"), 20, 40, 220, 30);
    texts_.remember(input_sys_inputs_config_, 256);
    checked_inputconfig_ = new QLabel(input_single_frame_[0]);
    checked_inputconfig_->setObjectName(QStringLiteral("Checked_Inputconfig"));
    checked_inputconfig_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(22, 22));
    checked_inputconfig_->setGeometry(250, 44, 22, 22);
    checked_inputconfig_->hide();
    input_sys_funk_config_ = make_button(input_single_frame_[1], QStringLiteral("INPUT_Sys_Funk_config"),
                                         QStringLiteral("Funksystem konfigurieren"), 20, 40, 220, 30);
    texts_.remember(input_sys_funk_config_, 143);
    checked_funkconfig_ = new QLabel(input_single_frame_[1]);
    checked_funkconfig_->setObjectName(QStringLiteral("Checked_Funkconfig"));
    checked_funkconfig_->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(22, 22));
    checked_funkconfig_->setGeometry(250, 44, 22, 22);
    checked_funkconfig_->hide();
    QGroupBox* g2 = input_single_frame_[2];
    texts_.remember(make_label(g2, QStringLiteral("Empfehlung :"), 20, 10, 300), 258);
    texts_.remember(make_label(g2, QStringLiteral("Für Touchpanel-Simulationen auf dem PC,"), 20, 28, 310), 259);
    texts_.remember(make_label(g2, QStringLiteral("alle Systeme konfigurieren"), 20, 46, 310), 260);
    texts_.remember(make_label(g2, QStringLiteral("und Datentransfer vollständig durchführen."), 20, 64, 310), 261);
    texts_.remember(make_label(g2, QStringLiteral("Netzwerk-Kontakte herstellen !"), 20, 82, 310), 262);
    rvp_designer_starten_ = make_button(g2, QStringLiteral("RVP_Designer_Starten"), QStringLiteral("Start"), 340, 40, 120, 32);
    rvp_designer_starten_->setToolTip(QStringLiteral("Kavelo RVP-Designer Programm starten"));
    texts_.remember(rvp_designer_starten_, 263);
    texts_.remember_tooltip(rvp_designer_starten_, 264);
    QPushButton* cmds[3] = {input_sys_inputs_config_, input_sys_funk_config_, rvp_designer_starten_};
    for (int i = 0; i < 3; ++i) {
        cmds[i]->setEnabled(false); // input, radio and designer-start commands
        // i is the command number for on_operation_command: 0 inputs, 1 radio system, 2 designer.
        connect(cmds[i], &QPushButton::clicked, this, [this, i] { on_operation_command(i); });
    }
    wire_chooser(2);
}

// Builds the transfer page. The index of a transfer button is used throughout: 0 CompactFlash, 1
// system transfer, 2 FTP, in captions, tips and hints here and in transfer_allowed_, which
// show_transfer fills from the model.
void KVL_Studio_Mainform::build_page4()
{
    QFrame* f = menue_frame_[4];
    texts_.remember(make_title(f, QStringLiteral("Datenzusammenfassung und Transfer / Konfiguration")), 265);
    texts_.remember(make_chooser_label(f), 201);
    aktiv_dev_system_list_[3] = make_chooser(f, 3);
    transfer_collection_frame_ = new QFrame(f);
    transfer_collection_frame_->setObjectName(QStringLiteral("Transfer_Collection_Frame"));
    // Starts higher than on the other pages, at 36 instead of kContentY, because the caption of
    // step 2 is inside this frame and hides with it.
    transfer_collection_frame_->setGeometry(kContentX, 36, kContentW, 440);
    transfer_collection_frame_->hide();
    QFrame* P = transfer_collection_frame_;
    texts_.remember(make_label(P, QStringLiteral("2)  System konfigurieren ??"), 0, 4, 300), 266);
    config_assistent_ = make_button(P, QStringLiteral("Config_Assistent"), QStringLiteral("Konfigurations-Assistent"), 10, 26,
                                    200, 30);
    config_assistent_->setToolTip(QStringLiteral("System konfigurieren (IP; Mask; Gateway; Geräte-Nr. zuweisen)"));
    texts_.remember(config_assistent_, 267);
    texts_.remember_tooltip(config_assistent_, 278);
    texts_.remember(make_label(P, QStringLiteral("3)  Transfer-Mode wählen"), 0, 70, 185), 268);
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
    texts_.remember(make_label(P, QStringLiteral("Hinweise :"), 190, 70, 200), 270);
    for (int i = 0; i < 3; ++i) {
        auto* b = make_button(P, QStringLiteral("Transfer_Mode_%1").arg(i), captions[i], 10, 94 + i * 44, 170, 36);
        b->setToolTip(tips[i]);
        texts_.remember(b, cap_n[i]);
        texts_.remember_tooltip(b, tip_n[i]);
        auto* h = make_label(P, hints[i], 190, 94 + i * 44, kContentW - 200, 36);
        h->setWordWrap(true);
        texts_.remember(h, hint_n[i]);
        transfer_mode_[size_t(i)] = b;
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, i] { on_transfer_command(i); });
    }
    // The assistant shares the handler of the three transfer buttons and uses 3, the next free
    // number.
    connect(config_assistent_, &QPushButton::clicked, this, [this] { on_transfer_command(3); });
    config_assistent_->setEnabled(false);
    transfer_files_visible_ = make_button(P, QStringLiteral("Transfer_Files_Visible"), QStringLiteral("Liste"), 10, 236, 80);
    transfer_files_visible_->setToolTip(QStringLiteral("Dateienliste für gewähltes System ein- und ausblenden"));
    texts_.remember(transfer_files_visible_, 269);
    texts_.remember_tooltip(transfer_files_visible_, 279);
    transfer_filelabel_ = make_label(P, QStringLiteral("➜"), 96, 236, 20, 24);
    transfer_filelabel_->setObjectName(QStringLiteral("Transfer_FileLabel"));
    transfer_filelist_ = new QListWidget(P);
    transfer_filelist_->setObjectName(QStringLiteral("Transfer_FileList"));
    transfer_filelist_->setGeometry(120, 236, 260, 190);
    transfer_filelabel_->hide();
    transfer_filelist_->hide();
    alltransfermodes_activ_ = make_button(P, QStringLiteral("allTransferModes_activ"), QString(), kContentW - 22, 70, 16, 16);
    alltransfermodes_activ_->setToolTip(QStringLiteral("Trotz Sperrung; alle Tranfer-Modies aktivieren"));
    texts_.remember_tooltip(alltransfermodes_activ_, 277);
    // Shows or hides the arrow and the list together; the arrow's state decides for both. The list
    // is filled by refresh_transfer_list whether it is visible or not, so it is up to date when it
    // opens.
    connect(transfer_files_visible_, &QPushButton::clicked, this, [this] {
        const bool show = !transfer_filelabel_->isVisible();
        transfer_filelabel_->setVisible(show);
        transfer_filelist_->setVisible(show);
    });
    connect(alltransfermodes_activ_, &QPushButton::clicked, this, [this] {
        // Lifts the block for the three modes until the next choice of a system, when
        // show_transfer writes the model's values again. Loading another project sets them back to
        // false.
        transfer_allowed_.fill(true);
        update_command_entries();
    });
    wire_chooser(3);
}

// ---------------------------------------------------------------------------------------------
// Load
void KVL_Studio_Mainform::status_text(int n, const QString& german)
{
    // text() looks up the number and takes the German text as its second argument, for when the
    // language file gives nothing.
    show_status(text(n, german));
}

void KVL_Studio_Mainform::show_status(const QString& t)
{
    frame_.RS_Progr_InfoLabel()->setText(t);
    // Paints at once. Start-up runs through its stages without returning to the event loop, and an
    // ordinary update would show little more than the last text.
    frame_.RS_Progr_InfoLabel()->repaint();
}

bool KVL_Studio_Mainform::Programm_Initialisierung()
{
    // Runs the start-up stages in order: settings file, device list, folders and options. It
    // returns false after a message if the settings cannot be read or the device list is empty.
    // The window is not usable then, and load() passes the result on.
    st_.Programm_Version = korvex_version();
    // Made before the settings are read, so that a first start finds a file. The result is kept,
    // because it can explain a failure of the reading below.
    const WriteResult made = init_settings_file(st_);
    status_text(570, QStringLiteral("Initialisierung"));
    auto fatal = [this](const QString& message) {
        // The splash is closed first, so that it does not cover the message box, which waits for
        // an answer.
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
    dev_system_list_->clear();
    for (const CatalogueDevice& d : read_device_list(st_.catalogue())) {
        auto* item = new QListWidgetItem(d.code, dev_system_list_);
        // The visible text is the device's code; the catalogue key travels with the entry as item
        // data.
        item->setData(Qt::UserRole, d.key);
    }
    if (dev_system_list_->count() == 0) {
        // Tells the rest of the program why start-up stopped: the catalogue gave no devices.
        st_.Init_Fehler = 2;
        fatal(text(563, QStringLiteral("KVL_List.dev   -Datei fehlt oder ist fehlerhaft !!")));
        return false;
    }
    // Fires the list's selection handler, so picture and description of the first device are set
    // while start-up goes on.
    dev_system_list_->setCurrentRow(0);
    status_text(564, QStringLiteral("Programmpfade definieren"));
    read_folders_and_options(st_);
    status_text(565, QStringLiteral("RSC-Programmteil initialisieren"));
    status_text(566, QStringLiteral("IRC-Programmteil initialisieren"));
    status_text(0, QStringLiteral(" "));
    return true;
}

// Call this once the window sits in its sub window, because parentWidget() is used to follow the
// window state. Texts are applied before initialisation. A false result means that start-up
// failed; a project on the command line that cannot be opened does not make it fail.
bool KVL_Studio_Mainform::load()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates, Qt::WindowStates now) { follow_window_state(now); });
    Sprachtexte_setzen();
    if (!Programm_Initialisierung())
        return false;
    // Off before the command line is looked at, since load_project turns the entries on again when
    // it succeeds. In the other order a project opened at start would have its menus disabled.
    enable_project_menus(false);
    QString cmd = trim_blanks(st_.Kommandozeile);
    if (!cmd.isEmpty()) {
        // A path relative to the shell's folder is kept whole, so that the recent list opens it later.
        cmd = QDir::cleanPath(QFileInfo(cmd).absoluteFilePath());
        // The recent list takes the path only if the project was loaded and the name ends in .kvl,
        // in capitals or small letters.
        if (load_project(cmd)) {
            if (cmd.toUpper().endsWith(QLatin1String(".KVL")))
                enter_recent_file(cmd);
        }
        // Cleared after success and failure alike, so the same argument is not used twice.
        st_.Kommandozeile.clear();
    }
    // Taken as the unchanged state after the settings and a possible project are in, so that
    // loading does not count as an edit.
    mark_unchanged();
    RecentFiles_Menue_aufbauen();
    return true;
}

void KVL_Studio_Mainform::Sprachtexte_setzen()
{
    texts_.apply();
}

// ---------------------------------------------------------------------------------------------
// Page switch and choosers
void KVL_Studio_Mainform::Project_Steps_Click(int index)
{
    // Switches to page index, 0 to 4; other values are ignored. It is called by the step buttons
    // and by load_project, so it also checks the button itself. Hiding the five frames first makes
    // sure that one page is visible at a time.
    if (index < 0 || index > 4)
        return;
    for (QFrame* f : menue_frame_)
        f->hide();
    projekt_export_filelist_->hide();
    QFrame* f = menue_frame_[size_t(index)];
    // The frame gets a fixed size far larger than the window, and the window cuts it off.
    // port_row_extra takes this width as its upper limit.
    f->setGeometry(twips_to_pixels(1395), twips_to_pixels(450), twips_to_pixels(20000), twips_to_pixels(15000));
    f->show();
    setBackgroundRole(f->backgroundRole());
    current_page_ = index;
    project_steps_[size_t(index)]->setChecked(true);
    // System lists are refilled late: adding, renaming or removing on page 0 just sets the flag,
    // and the first switch to another page pays for it once. The content frames are hidden because
    // filling the lists loses the choice they were showing.
    if (index > 0 && st_.SYS_Liste_geaendert == 1) {
        port_collection_frame_->hide();
        property_collection_frame_->hide();
        input_collection_frame_->hide();
        transfer_collection_frame_->hide();
        fill_choosers();
        st_.SYS_Liste_geaendert = 0;
        transfer_folder_ = st_.project_folder();
        // Placeholder for "no system chosen"; chooser_clicked replaces it with the pattern of the
        // chosen system.
        transfer_pattern_ = QStringLiteral("___.___");
    }
    // Still 1 on page 0 with changes waiting. Folder and pattern may then belong to the earlier
    // list, so the files are not read until a later page has reset them.
    if (st_.SYS_Liste_geaendert != 1)
        refresh_transfer_list();
}

void KVL_Studio_Mainform::fill_choosers()
{
    const QList<ChooserEntry> entries = chooser_entries(st_.projekt.SYS_Daten);
    QStringList names;
    names.reserve(entries.size());
    for (const ChooserEntry& e : entries)
        names.append(e.name);
    // All names in one insertion, then each entry's system index.
    for (QListWidget* l : aktiv_dev_system_list_) {
        // Removed systems are left out, so row and system index differ: with system 2 removed, row
        // 1 stands for system 3. That is why the index is stored with the entry and the row is not
        // used as one.
        l->clear();
        l->addItems(names);
        for (qsizetype r = 0; r < entries.size(); ++r)
            l->item(int(r))->setData(Qt::UserRole, entries[r].index);
    }
}

// Gives the system index chosen on a page, or 0 when there is none. Callers test for values below
// 1 or rely on the model's valid flag, so 0 must stay the answer for "nothing".
int KVL_Studio_Mainform::chosen_system(int chooser) const
{
    QListWidget* l = aktiv_dev_system_list_[size_t(chooser)];
    QListWidgetItem* item = l->currentItem();
    // A list can have a current entry that is not selected; such an entry does not count as
    // chosen.
    if (!item || !item->isSelected())
        return 0;
    const int k = item->data(Qt::UserRole).toInt();
    // The stored index can outlive its system, so it is checked against the project before a
    // caller uses it.
    return st_.projekt.valid_index(k) ? k : 0;
}

void KVL_Studio_Mainform::forget_chosen_systems()
{
    // The choosers' item data and the pages they fill point into the systems that are going away;
    // the next page switch fills them from the new ones.
    for (QWidget* w : {static_cast<QWidget*>(port_collection_frame_), static_cast<QWidget*>(property_collection_frame_),
                       static_cast<QWidget*>(input_collection_frame_), static_cast<QWidget*>(transfer_collection_frame_)})
        w->hide();
    for (QListWidget* l : aktiv_dev_system_list_) {
        // Keeps the selection handler from running a page while the lists are being emptied.
        const QSignalBlocker block(l);
        l->clear();
    }
    chooser_ran_.fill(false);
    // Takes back the transfer rights of the last system; the update at the end of this method
    // carries that over to the commands.
    transfer_allowed_.fill(false);
    transfer_pattern_ = QStringLiteral("___.___");
    transfer_filelist_->clear();
    update_command_entries();
}

// Chooses a system by its index and not by its row, and does nothing if the list has no such
// entry. A new choice runs the page through the selection signal; choosing the same system again
// sends no signal, so the page is called directly.
void KVL_Studio_Mainform::choose_system(int chooser, int sys_index)
{
    QListWidget* l = aktiv_dev_system_list_[size_t(chooser)];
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
    QListWidget* l = aktiv_dev_system_list_[size_t(i)];
    // In a list widget the mouse events go to the viewport, so the filter sits there. The
    // "chooser" property beside it tells eventFilter which list was pressed.
    l->viewport()->installEventFilter(this);
    l->viewport()->setProperty("chooser", i);
    connect(l, &QListWidget::itemSelectionChanged, this, [this, i] {
        if (chosen_system(i) < 1)
            return;
        // Notes that the selection change has already run the page. For a click on a new entry the
        // order is: press clears the note, the selection sets it and runs the page, and
        // itemClicked finds it set and does nothing more. On the entry already chosen the
        // selection stays silent, so itemClicked runs the page.
        chooser_ran_[size_t(i)] = true;
        chooser_clicked(i);
    });
    connect(l, &QListWidget::itemClicked, this, [this, i] {
        if (!chooser_ran_[size_t(i)])
            chooser_clicked(i);
        // Reset after the click, so that a second click on this entry runs the page again.
        chooser_ran_[size_t(i)] = false;
    });
}

// Runs page i + 1 for its chosen system: the content frame is shown first, then filled. The index
// is that of the system list, so 0 is the ports page and 3 the transfer page.
void KVL_Studio_Mainform::chooser_clicked(int i)
{
    switch (i) {
    case 0:
        port_collection_frame_->show();
        show_ports();
        // A new system starts with row 1 at the top. If the bar already stands at 0 nothing
        // changes, and the rows are in place anyway.
        flatscrollbar1_->setValue(0);
        break;
    case 1:
        property_collection_frame_->show();
        show_properties();
        break;
    case 2:
        input_collection_frame_->show();
        show_operation();
        break;
    case 3: {
        transfer_collection_frame_->show();
        const int k = chosen_system(3);
        // sys(k) needs an existing system, so index 0 stops here with the frame left as it was.
        if (k > 0) {
            transfer_folder_ = st_.project_folder();
            transfer_pattern_ = transfer_file_pattern(st_.projekt.sys(k));
            // The file list is read before show_transfer, because that may open a message box and
            // wait; the page behind it is complete by then.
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
    transfer_filelist_->clear();
    // Without a folder the list stays empty, as it does before the first project is opened.
    if (!transfer_folder_.isEmpty())
        transfer_filelist_->addItems(list_folder(transfer_folder_, transfer_pattern_));
}

// ---------------------------------------------------------------------------------------------
// Page fillers
void KVL_Studio_Mainform::refresh_system_view()
{
    show_system_view(System_Ansicht_aktualisieren(st_));
}

// Copies the model into the slots; slot s takes slot_views[s - 1]. Invisible slots keep their old
// contents, as nothing in them can be seen. It changes no project data: the name fields are
// written while updating_names_ is set, which makes the rename handler ignore them.
void KVL_Studio_Mainform::show_system_view(const SystemViewModel& m)
{
    updating_names_ = true;
    for (int s = 1; s <= kSystemSlots; ++s) {
        const SystemSlotView& v = m.slot_views[size_t(s - 1)];
        QFrame* fr = sys_collection_frame_[size_t(s)];
        fr->setVisible(v.visible);
        if (!v.visible)
            continue;
        // The rule names the frame by its object name, so the labels and the button inside do not
        // take over the marked colour.
        fr->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }")
                              .arg(fr->objectName(), css_colour(v.marked ? kSlotMarkedColour : kSlotNormalColour)));
        fr->setProperty("marked", v.marked);
        // From here on, typing in this slot's name field goes to system v.index.
        sys_collection_datsatz_[size_t(s)]->setText(QString::number(v.index));
        sys_collection_typ_[size_t(s)]->setText(v.typ);
        QLineEdit* name = sys_collection_name_[size_t(s)];
        name->setText(v.name);
        // A refresh while the user is typing must not throw the cursor back to the start, so a
        // field with the focus is left alone.
        if (!name->hasFocus())
            name->setCursorPosition(0); // a long name shows its beginning
        show_catalogue_picture(sys_collection_pic_[size_t(s)], v.picture, QSize(80, 56), s);
    }
    updating_names_ = false;
    // For an empty project the model is not refreshed and the counter stays. load_project
    // therefore sets the counter to 0 and hides the delete button before it calls this.
    if (m.refreshed) {
        sys_collectioncounter_->setText(QString::number(m.live));
        system_loeschen_->setVisible(m.delete_visible);
    }
}

void KVL_Studio_Mainform::show_catalogue_picture(QLabel* label, const QString& file, QSize box, int slot)
{
    label->clear();
    // Lets go of a decode that may still be waiting for this slot, so that the picture of the
    // system shown before does not turn up under the new one.
    picture_tickets_[size_t(slot)].reset();
    if (file.isEmpty())
        return;
    // A regular file only (a FIFO would hold the window).
    const auto show = [label, box](const DecodedPicture& d) {
        // An image that could not be decoded leaves the label empty. Others are scaled to fit the
        // box with their proportions kept.
        if (!d.image.isNull())
            label->setPixmap(QPixmap::fromImage(d.image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    // The program's own pictures are decoded at once and shown right away. Other files are decoded
    // later, with the ticket kept per slot, and the same show function runs when the picture is
    // there.
    if (const std::optional<DecodedPicture> own = decode_program_picture(file, st_.App_Pfad))
        show(*own);
    else
        picture_tickets_[size_t(slot)] = decode_picture_later(this, file, PictureRequest{}, show);
}

void KVL_Studio_Mainform::show_ports()
{
    const int k = chosen_system(0);
    if (k < 1)
        return;
    // Stays until the method returns, so the busy cursor covers both collecting the port data and
    // filling the rows.
    BusyCursor busy;
    const PortPageModel m = Ports_anzeigen(st_, k, in_out_mode_[1]->isChecked());
    show_port_page(m);
}

// Copies the model into the port rows. An invalid model leaves the page untouched. The rows'
// visibility set here is also what last_port_row and fit_port_rows read later, so the scroll range
// is worked out after the loop.
void KVL_Studio_Mainform::show_port_page(const PortPageModel& m)
{
    if (!m.valid)
        return;
    // The present caption of row 1 is the fallback, so a language without this text leaves the
    // buttons as they are.
    const QString neu = text(11, port_neu_button_[1]->text());
    const QString bib = text(203, port_biblio_button_[1]->text());
    const QString bea = text(4, port_bearbeiten_button_[1]->text());
    for (int n = 1; n <= kPortRows; ++n) {
        const PortRowView& r = m.rows[size_t(n - 1)];
        port_single_frame_[size_t(n)]->setVisible(r.visible);
        if (!r.visible)
            continue;
        port_num_label_[size_t(n)]->setText(QString::number(r.number));
        port_id_label_[size_t(n)]->setText(r.kind_label);
        port_id_label_[size_t(n)]->setStyleSheet(QStringLiteral("color: %1;").arg(css_colour(r.kind_colour)));
        port_name_label_[size_t(n)]->setVisible(r.name_visible);
        port_name_label_[size_t(n)]->setText(r.name);
        // Follows the setText, because a relay's label grows with its text. r.neu says whether the
        // file buttons are there to limit it.
        port_name_label_[size_t(n)]->resize(name_label_width(port_name_label_[size_t(n)], r.neu, port_row_extra()), 22);
        port_name_label_[size_t(n)]->setStyleSheet(
            r.name_grey ? QStringLiteral("background: %1;").arg(css_colour(kRelayNameColour)) : QString());
        port_neu_button_[size_t(n)]->setVisible(r.neu);
        port_biblio_button_[size_t(n)]->setVisible(r.biblio);
        port_bearbeiten_button_[size_t(n)]->setVisible(r.bearbeiten);
        port_loesch_button_[size_t(n)]->setVisible(r.loesch);
        port_ip_button_[size_t(n)]->setVisible(r.ip);
        if (r.neu)
            port_neu_button_[size_t(n)]->setText(neu);
        if (r.biblio)
            port_biblio_button_[size_t(n)]->setText(bib);
        if (r.bearbeiten)
            port_bearbeiten_button_[size_t(n)]->setText(bea);
        if (r.loesch)
            port_loesch_button_[size_t(n)]->setText(QStringLiteral("-"));
        if (r.ip)
            port_ip_button_[size_t(n)]->setText(QStringLiteral("IP"));
    }
    // 15 rows give (15 - 11) * 440 = 1760 twips; 11 rows or fewer give 0. The bar's visibility
    // comes from the model, which shows it from ten ports on, so with ten or eleven it is there
    // but has no way to go.
    flatscrollbar1_->setMaximum(std::max(0, last_port_row() - kRowsShown) * kRowSpacing);
    flatscrollbar1_->setVisible(m.scrollbar_visible);
    update_opener_buttons();
}

// Shows for each group either its buttons or its note. Macros, e-mails and variables have one flag
// each; the macro flag covers start, system and end macros together, and so notes 0 to 2.
void KVL_Studio_Mainform::show_properties()
{
    const PropertyPageModel m = Eigenschaften_anzeigen(st_, chosen_system(1));
    if (!m.valid)
        return;
    const QList<QWidget*> macro{property_startmacro_[0], property_startmacro_[1], property_startmacro_[2],
                                property_endemacro_[0], property_endemacro_[1], property_endemacro_[2],
                                property_neu_[1], property_bibliothek_[1], property_bearbeiten_[1],
                                property_loeschen_[1], label24_, label27_,
                                image16_, image18_, image19_,
                                image21_, property_pfeil_frame_[0], property_pfeil_frame_[1]};
    for (QWidget* w : macro)
        w->setVisible(m.macros);
    for (int i = 0; i < 3; ++i)
        label_ohne_[size_t(i)]->setVisible(!m.macros);
    for (QWidget* w : {static_cast<QWidget*>(property_neu_[0]), static_cast<QWidget*>(property_bibliothek_[0]),
                       static_cast<QWidget*>(property_bearbeiten_[0]), static_cast<QWidget*>(property_loeschen_[0])})
        w->setVisible(m.emails);
    label_ohne_[3]->setVisible(!m.emails);
    property_bearbeiten_[2]->setVisible(m.variables);
    image9_->setVisible(m.variables);
    label_ohne_[4]->setVisible(!m.variables);
}

// Hiding a box uncovers the note that build_page3 put behind it, so there is nothing to switch for
// the notes here.
void KVL_Studio_Mainform::show_operation()
{
    const OperationPageModel m = Bedienung_anzeigen(st_, chosen_system(2));
    if (!m.valid)
        return;
    for (int i = 0; i < 3; ++i)
        input_single_frame_[size_t(i)]->setVisible(m.frames[size_t(i)]);
}

void KVL_Studio_Mainform::show_transfer()
{
    const TransferPageModel m = Transfer_anzeigen(st_, chosen_system(3));
    if (!m.valid)
        return;
    // Kept as a member, because update_command_entries runs at other times too and needs the
    // rights of the system last shown.
    for (int i = 0; i < 3; ++i)
        transfer_allowed_[size_t(i)] = m.enabled[size_t(i)];
    update_command_entries();
    // Comes last: the box waits for the user, and the buttons behind it already show that no
    // transfer is offered.
    if (m.no_transfer_message)
        PromptService::message(this,
                               text(309, QStringLiteral("Für das gewählte System ist kein Daten-Transfer notwendig !!")) + QStringLiteral("\r\n\r\n") + text(310, QStringLiteral("Die volle Funktionsfähigkeit ist ohne Transfer gewährleistet.")),
                               text(311, QStringLiteral("Wichtiger Hinweis")), QMessageBox::Information);
}

// ---------------------------------------------------------------------------------------------
// Project state
void KVL_Studio_Mainform::set_project_open(bool open)
{
    // Switches between the empty window and an open project. Opening shows the project bar and
    // step column but no page, which is left to Project_Steps_Click; closing hides the pages too
    // and sets current_page_ to -1 for "none".
    st_.project_open = open;
    form_top_->setVisible(open);
    main_steps_->setVisible(open);
    if (!open) {
        for (QFrame* f : menue_frame_)
            f->hide();
        projekt_export_filelist_->hide();
        current_page_ = -1;
    }
    // The logo goes to the bottom of the stack, so that a page shown later covers it.
    brasko_logo_->lower();
}

// Reads the project file and, if that succeeds, brings the whole window over to it. A file of the
// wrong kind or one that is too big gives a message and false, before the window's project state
// is touched. A project without systems gives a message too, but is opened and can be filled.
bool KVL_Studio_Mainform::load_project(const QString& path)
{
    QString why;
    const ProjectLoadStatus r = Projekt_laden(st_.projekt, path, &why);
    if (project_loaded(r))
        forget_chosen_systems(); // before any message: timers run while it shows
    const QString file_text = text(3, QStringLiteral("Datei")) + QStringLiteral(":   ") + trim_blanks(path) + QStringLiteral("   ");
    if (r == ProjectLoadStatus::NotProjectFile) {
        PromptService::message(this, with_reason(file_text + text(567, QStringLiteral("ist keine Kavelo Projektdatei !!")), why),
                               QStringLiteral("Kavelo Studio"), QMessageBox::Critical);
        return false;
    }
    if (r == ProjectLoadStatus::TooBig) {
        PromptService::message(this, file_text + project_too_big_text(), QStringLiteral("Kavelo Studio"),
                               QMessageBox::Critical);
        return false;
    }
    if (r == ProjectLoadStatus::NoSystems)
        PromptService::message(this, file_text + text(568, QStringLiteral("hat keine Systemdaten !!")),
                               QStringLiteral("Kavelo Studio"), QMessageBox::Critical);
    // Created after the messages, so that the busy cursor does not show over a box that waits for
    // a click.
    BusyCursor busy;
    project_name_->setText(st_.projekt.Projekt_Name);
    set_project_open(true);
    // The folder first: the state taken as unchanged lists the files of this project's folder.
    st_.Prog_Pfad.Projekt_Ordner = QFileInfo(path).absolutePath();
    // The slots start at system 1, and the flag below makes the next switch to another page fill
    // the system lists from the new project.
    st_.SYS_Anzeige_Start = 1;
    st_.SYS_Liste_geaendert = 1;
    mark_unchanged();
    // An empty project does not refresh the counter or the delete button, so the values of the
    // project before would stay without these two lines.
    sys_collectioncounter_->setText(QStringLiteral("0"));
    system_loeschen_->hide();
    refresh_system_view();
    Project_Steps_Click(0);
    enable_project_menus(true);
    // Sent last, when project data, folder, pages and menus belong to the new project, so that a
    // receiver can use them.
    Q_EMIT project_switched();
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
    form_top_->resize(width(), form_top_->height());
    // The column takes the height below the project bar, but no less than 420, which holds the
    // five steps and the folder picture, ending at 394.
    main_steps_->resize(main_steps_->width(), std::max(height() - twips_to_pixels(450), 420));
    fit_port_rows();
}

// The port rows take the width the window gives the port page: the name labels grow, the buttons
// and the scroll controls keep to the right.
int KVL_Studio_Mainform::port_row_extra() const
{
    // The page's frame is itself no wider than its design width.
    const int page = std::min(width() - twips_to_pixels(1395), twips_to_pixels(20000));
    // The design needs 160 + 504 + 10 = 674 pixels. A page 774 wide gives 100 extra, a narrower
    // one gives 0, so rows never shrink below their design width.
    return std::max(0, page - kContentX - 10 - kContentW);
}

void KVL_Studio_Mainform::fit_port_rows()
{
    // Positions are worked out anew from the design values plus extra and not from where the
    // widgets stand now, so repeated calls give the same result. The offsets 14 and 34 lead back
    // to 460 and 480, the places used in build_page1.
    const int extra = port_row_extra();
    port_collection_frame_->resize(kContentW + extra, port_collection_frame_->height());
    port_area_->resize(kPortRowW + extra, port_area_->height());
    flatscrollbar1_->move(kPortRowW + 14 + extra, flatscrollbar1_->y());
    port_collection_updwn_up_->move(kPortRowW + 34 + extra, port_collection_updwn_up_->y());
    port_collection_updwn_down_->move(kPortRowW + 34 + extra, port_collection_updwn_down_->y());
    for (int n = 1; n <= kPortRows; ++n) {
        const size_t i = size_t(n);
        port_single_frame_[i]->resize(kPortRowW + extra, port_single_frame_[i]->height());
        // isHidden of the Neu button tells whether the row has file buttons. It reports the
        // button's own flag and is right even while the page is not on screen.
        port_name_label_[i]->resize(name_label_width(port_name_label_[i], !port_neu_button_[i]->isHidden(), extra),
                                    port_name_label_[i]->height());
        QPushButton* buttons[5] = {port_neu_button_[i], port_biblio_button_[i], port_bearbeiten_button_[i],
                                   port_loesch_button_[i], port_ip_button_[i]};
        for (size_t b = 0; b < 5; ++b)
            buttons[b]->move(kPortButtonX[b] + extra, buttons[b]->y());
    }
}

// Passes the state to the sub window around this one; without a sub window it does nothing.
void KVL_Studio_Mainform::set_window_state(Qt::WindowState state)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowState(state);
}

void KVL_Studio_Mainform::follow_window_state(Qt::WindowStates now)
{
    // Minimising leaves reduced_ as it was, so the state before it is not lost.
    if (now & Qt::WindowMinimized)
        return;
    // Whatever is neither minimised nor maximised counts as reduced, and that includes the normal,
    // restored size.
    reduced_ = !(now & Qt::WindowMaximized);
    apply_resize_rule();
}

// Maximised, the window is enabled and the logo centred, but not further left than the step column
// or higher than the project bar. Otherwise the window is disabled and its sub window shrinks: to
// a strip when a device or port number is set in st_.port, else to 1 x 1.
void KVL_Studio_Mainform::apply_resize_rule()
{
    if (!reduced_) {
        setEnabled(true);
        brasko_logo_->move(std::max(twips_to_pixels(1395), width() / 2 - kLogoW / 2),
                           std::max(twips_to_pixels(445), height() / 2 - kLogoH / 2 - twips_to_pixels(550)));
        return;
    }
    setEnabled(false);
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub->isMinimized())
        return;
    const QSize target = (st_.port.Uebergabe_DevNr != 0 || st_.port.Uebergabe_Port != 0) ? QSize(twips_to_pixels(7230), twips_to_pixels(490))
                                                                                         : QSize(1, 1);
    // Resized only on a difference, because a resize comes back through resizeEvent and calls for
    // this rule again.
    if (sub->size() != target)
        sub->resize(target);
}

// Collects the special handling of the window's child widgets. true swallows an event, false lets
// the widget go on with it. Widgets built in numbers are known by a "chooser" or "slot" property
// and the others by their pointer, so a filter installed on a new widget needs a branch here.
bool KVL_Studio_Mainform::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel && (watched == flatscrollbar1_ || watched == port_area_ ||
                                       (watched->isWidgetType() && port_area_->isAncestorOf(static_cast<QWidget*>(watched))))) {
        // One row per notch, like the arrows; turning the wheel away from the user scrolls up.
        wheel_rest_ += static_cast<QWheelEvent*>(e)->angleDelta().y();
        // Fine wheels send less than 120 per event, so the remainder is carried on: three events
        // of 50 make 150, which is one step with 30 left over. Turned the other way, -150 gives
        // one step back and leaves -30.
        const int notches = wheel_rest_ / 120;
        wheel_rest_ -= notches * 120;
        // The bar limits the value to its range and places the rows through its change signal. A
        // wheel turned up lowers the value.
        flatscrollbar1_->setValue(flatscrollbar1_->value() - notches * kRowSpacing);
        e->accept();
        return true;
    }
    if (watched == brasko_logo_) {
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress) {
            const QPointF p = static_cast<QMouseEvent*>(e)->position();
            const double x = p.x() * kTwipsPerPixel, y = p.y() * kTwipsPerPixel;
            // Compared in twips, against the same rectangle in which the constructor draws the
            // address line.
            const bool inside = x > 1800 && x < 3400 && y > 4755 && y < 4980;
            if (e->type() == QEvent::MouseMove) {
                brasko_logo_->setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
                // The tool tip belongs to the link area alone, so it is taken away again over the
                // rest of the logo.
                brasko_logo_->setToolTip(inside ? text(283, QStringLiteral("Kavelo Homepage aufrufen")) : QString());
            } else if (inside) {
                shell_open(kHomePage);
            }
        }
        return false;
    }
    if (watched == image1_) {
        // The press fills the list and puts the project's path into the picture's tool tip
        // partner, the list itself. A double click starts with a press too, and its own branch
        // fills the list again before showing it.
        if (e->type() == QEvent::MouseButtonPress) {
            projekt_export_filelist_->clear();
            projekt_export_filelist_->addItems(export_file_names(st_.project_folder()));
            projekt_export_filelist_->setToolTip(QStringLiteral("Projekt-Pfad= ") + trim_blanks(st_.project_folder()));
        } else if (e->type() == QEvent::MouseButtonDblClick) {
            const bool show = !projekt_export_filelist_->isVisible();
            if (show) {
                projekt_export_filelist_->clear();
                projekt_export_filelist_->addItems(export_file_names(st_.project_folder()));
                projekt_export_filelist_->raise();
            }
            projekt_export_filelist_->setVisible(show);
        }
        return false;
    }
    if (watched == dev_system_list_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Return adds the chosen device just as a double click does, and the event is
            // swallowed so that the list does not act on it too.
            on_SYSTEM_Hinzufuegen();
            return true;
        }
        return false;
    }
    if (watched == project_name_ && e->type() == QEvent::FocusIn) {
        // Selected once the event has passed, since the mouse click that brought the focus would
        // set the cursor afterwards and undo the selection.
        QTimer::singleShot(0, project_name_, [this] { project_name_->selectAll(); });
        return false;
    }
    const QVariant chooser = watched->property("chooser");
    // Start of a new click: whatever ran the page before does not count, so wire_chooser can tell
    // whether this click changes the choice.
    if (chooser.isValid() && e->type() == QEvent::MouseButtonPress)
        chooser_ran_[size_t(chooser.toInt())] = false;
    const QVariant slot = watched->property("slot");
    if (slot.isValid()) {
        const int s = slot.toInt();
        // Picture and name field carry the same property; the widget type separates them. A press
        // on the picture goes to on_SYS_Collection_Pic and ends here.
        if (qobject_cast<QLabel*>(watched) && e->type() == QEvent::MouseButtonPress) {
            on_SYS_Collection_Pic(s);
            return true;
        }
        if (qobject_cast<QLineEdit*>(watched)) {
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(e)->key();
                // Set for any key, so the other pages read the names again at the next switch.
                // Arrow keys and Return change no text, so they do not mark the project as
                // changed.
                st_.SYS_Liste_geaendert = 1;
                const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
                if (!arrow && key != Qt::Key_Return && key != Qt::Key_Enter)
                    st_.Projekt_geaendert = 1;
            } else if (e->type() == QEvent::FocusIn) {
                auto* edit = static_cast<QLineEdit*>(watched);
                // With the field as context, the call is dropped if the field is gone before it
                // runs.
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void KVL_Studio_Mainform::slot_scroll(bool up)
{
    // The counter label supplies the number of live systems. Up leads to later systems: from start
    // 1 with system 2 removed it gives 3, and down leads back to 1. The result is 0 when there is
    // nothing to move, as with five systems or fewer, and then the slots are not redrawn.
    const int start = up ? system_scroll_up(st_, int(Val(sys_collectioncounter_->text())))
                         : system_scroll_down(st_);
    if (start > 0) {
        st_.SYS_Anzeige_Start = start;
        refresh_system_view();
    }
}

} // namespace kvl
