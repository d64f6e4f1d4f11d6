/*
 * Builds the modal program options dialog and carries the settings between the program state and
 * its widgets. The constructor creates five tab pages and the buttons, applies the language texts
 * and then fills the widgets from one ProgramOptions value. On OK the widgets are read back into a
 * fresh ProgramOptions and handed to Save_Options; the dialog closes as accepted only if that
 * write succeeds. The terminal-on-top box is the exception, as it also writes to the shared state
 * at the moment of the click. Widgets are created together with their text numbers, so the build
 * has to come before the texts and the values.
 */
#include "studio/core/ui/options_dialog.h"

#include "common/ui/folder_picker.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/text_utils.h"
#include "common/vb_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kvl {

namespace {

// Twips of the original layout.
const int kWidth = twips_to_pixels(8205);
const int kHeight = twips_to_pixels(5715);

// A label with its text number (0: none).
QLabel* label(TextRegistry& texts, int text_no, const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Registering the label here is what lets Sprachtexte_setzen() reach it later through the
    // registry; the text passed in is only the starting text.
    texts.remember(l, text_no);
    return l;
}

// Group box counterpart of label(). repeat_group passes number 0 and an empty title where a radio
// button inside the box carries the heading instead.
QGroupBox* group(TextRegistry& texts, int text_no, const QString& title, const char* name, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    texts.remember(g, text_no);
    return g;
}

// Edit for a count of at most two digits, so 0 to 99. The rule sets no minimum, unlike the one for
// first_dev_nr_, and the text is passed on as a string without conversion.
QLineEdit* two_digit_box(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(2);
    e->setFixedWidth(36);
    FieldRule rule;
    rule.keep = kDigits;
    rule.caret_home_on_leave = true;
    install_filter(e, rule);
    return e;
}

// Drop-down list of the numbers 1 to last. Entry n sits at index n - 1, and Initial_Options() and
// values() convert on that basis, so the list must keep starting at 1 without gaps.
QComboBox* number_list(const char* name, int last, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    for (int i = 1; i <= last; ++i)
        c->addItem(QString::number(i));
    return c;
}

} // namespace

KVL_Studio_Optionen::KVL_Studio_Optionen(KorvexState& st, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      st_(st)
{
    setObjectName(QStringLiteral("KVL_Studio_Optionen"));
    // The order matters: build() creates the widgets and registers their texts,
    // Sprachtexte_setzen() works on what was registered, and Initial_Options() uses the widget
    // pointers that build() has set.
    build();
    Sprachtexte_setzen();
    Initial_Options();
}

void KVL_Studio_Optionen::build()
{
    setWindowTitle(QStringLiteral(" Programm-Optionen"));
    texts_.remember_title(this, 48);

    auto* outer = new QVBoxLayout(this);
    option_tab_ = new QTabWidget(this);
    option_tab_->setObjectName(QStringLiteral("OptionTab"));
    option_tab_->setUsesScrollButtons(false);
    outer->addWidget(option_tab_);

    build_general_page();
    build_system_page();
    build_paths_page();
    build_rsc_page();
    build_irc_page();
    // Tab i gets text number 49 + i, from 49 for Allgemein at index 0 to 53 for IRC-Programmteil
    // at index 4. This relies on the five build calls above adding their tabs in exactly this
    // order; a new page in between shifts the numbers of the tabs after it.
    for (int i = 0; i < 5; ++i)
        texts_.remember_tab(option_tab_, i, 49 + i);
    build_buttons(outer);

    // Enter walks from the device number through address, mask and gateway to OK. The chain needs
    // ok_, so it can be set up only after build_buttons().
    enter_moves_focus(first_dev_nr_, first_ip_);
    enter_moves_focus(first_ip_, first_mask_);
    enter_moves_focus(first_mask_, first_gateway_);
    enter_moves_focus(first_gateway_, ok_);

    // clicked() is emitted for user action but not for setChecked(), so filling the box in
    // Initial_Options() does not write to st_. With toggled() it would.
    connect(terminal_on_top_, &QCheckBox::clicked, this,
            [this](bool on) { st_.Studio_Opt.TerminalOnTop = on ? 1 : 0; });
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    // The original size, grown where the system's dialog font needs more room.
    const QSize hint = sizeHint();
    // The hint is taken while the import groups still count as part of the layout, since
    // Initial_Options() decides on their visibility later. The fixed size therefore stays the same
    // whether they are shown or hidden.
    setFixedSize(qMax(kWidth, hint.width()), qMax(kHeight, hint.height()));
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

// Page 1: Allgemein.
void KVL_Studio_Optionen::build_general_page()
{
    // The page starts without a parent; addTab() at the end hands it to the tab widget, which then
    // owns it along with its children. The other four pages work the same way.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("OptionTab_Frame_0"));
    auto* l1 = new QVBoxLayout(page1);
    terminal_on_top_ = texts_.check_box(QStringLiteral("Terminalfenster immer im Vordergrund"), 54, page1);
    terminal_on_top_->setObjectName(QStringLiteral("Allg_TerminalOnTop"));
    l1->addWidget(terminal_on_top_);
    l1->addStretch();
    option_tab_->addTab(page1, QStringLiteral("Allgemein"));
}

// Page 2: System Eigenschaften.
void KVL_Studio_Optionen::build_system_page()
{
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("OptionTab_Frame_1"));
    auto* l2 = new QVBoxLayout(page2);
    auto* auto_group = group(texts_, 55, QStringLiteral("autom. System-Konfiguration"), "Frame_AutoConfig", page2);
    auto* g2 = new QGridLayout(auto_group);
    first_dev_nr_ = new QLineEdit(auto_group);
    first_dev_nr_->setObjectName(QStringLiteral("First_DEV_Nr"));
    first_dev_nr_->setMaxLength(5);
    first_ip_ = new QLineEdit(auto_group);
    first_ip_->setObjectName(QStringLiteral("First_IP_Addr"));
    first_mask_ = new QLineEdit(auto_group);
    first_mask_->setObjectName(QStringLiteral("First_IP_Mask"));
    first_gateway_ = new QLineEdit(auto_group);
    first_gateway_->setObjectName(QStringLiteral("First_IP_Gateway"));
    {
        // Five characters alone would admit numbers up to 99999, so the rule adds the upper limit
        // of 32000. The lower limit of 1 is tied to leaving the field, because a box being edited
        // may be empty for a moment.
        FieldRule rule;
        rule.keep = kDigits;
        rule.max = 32000;
        rule.min_on_leave = 1;
        install_filter(first_dev_nr_, rule);
    }
    first_dev_nr_->setMaximumWidth(70);
    g2->setColumnStretch(2, 1);
    // Fifteen characters are exactly the longest dotted IPv4 form, 255.255.255.255. The rule
    // restricts which characters may stand in the box, not the shape of the address.
    for (QLineEdit* e : {first_ip_, first_mask_, first_gateway_}) {
        e->setMaxLength(15);
        e->setMaximumWidth(130);
        FieldRule rule;
        rule.keep = kDigitsDot;
        install_filter(e, rule);
    }
    g2->addWidget(label(texts_, 56, QStringLiteral("Erste Geräte-Nr. :"), "Label_DevNr", auto_group), 0, 0);
    g2->addWidget(first_dev_nr_, 0, 1);
    g2->addWidget(label(texts_, 57, QStringLiteral("Erste IP-Adresse :"), "Label_IP", auto_group), 1, 0);
    g2->addWidget(first_ip_, 1, 1);
    g2->addWidget(label(texts_, 58, QStringLiteral("IP-Maske :"), "Label_Mask", auto_group), 2, 0);
    g2->addWidget(first_mask_, 2, 1);
    g2->addWidget(label(texts_, 59, QStringLiteral("Gateway  :"), "Label_Gate", auto_group), 3, 0);
    g2->addWidget(first_gateway_, 3, 1);
    auto_cascading_ =
        texts_.check_box(QStringLiteral("autom. Cascading IP-Adressen für alle Systeme setzen"), 62, auto_group);
    auto_cascading_->setObjectName(QStringLiteral("Auto_Cascading_check"));
    g2->addWidget(auto_cascading_, 4, 0, 1, 2);
    l2->addWidget(auto_group);
    l2->addStretch();
    option_tab_->addTab(page2, QStringLiteral("System Eigenschaften"));
}

// Page 3: Programm-Pfade.
void KVL_Studio_Optionen::build_paths_page()
{
    auto* page3 = new QWidget;
    page3->setObjectName(QStringLiteral("OptionTab_Frame_2"));
    auto* l3 = new QVBoxLayout(page3);
    l3->setSpacing(2);
    struct Row {
        int row;
        int text_no; // 0: the label has no text number
        const char* text;
        const char* label_name;
    };
    auto path_group = [&](int text_no, const QString& title, const char* name, std::initializer_list<Row> rows) {
        auto* g = group(texts_, text_no, title, name, page3);
        auto* grid = new QGridLayout(g);
        grid->setVerticalSpacing(1);
        int r = 0;
        for (const Row& row : rows) {
            auto* edit = new QLineEdit(g);
            edit->setObjectName(QStringLiteral("Project_Path_%1").arg(row.row));
            auto* button = new QPushButton(QStringLiteral("..."), g);
            button->setObjectName(QStringLiteral("Path_select_%1").arg(row.row));
            button->setFixedWidth(28);
            // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a
            // line edit would then press one of them, here opening a folder selection.
            button->setAutoDefault(false);
            project_path_[size_t(row.row)] = edit;
            path_select_[size_t(row.row)] = button;
            grid->addWidget(label(texts_, row.text_no, QString::fromUtf8(row.text), row.label_name, g), r, 0);
            grid->addWidget(edit, r, 1);
            grid->addWidget(button, r, 2);
            // The index is copied for the click handler, which runs long after the loop and its
            // list of rows are gone.
            const int i = row.row;
            connect(button, &QPushButton::clicked, this, [this, i] { choose_folder(i); });
            ++r;
        }
        grid->setColumnMinimumWidth(0, 130);
        l3->addWidget(g);
        return g;
    };
    path_group(49, QStringLiteral("Allgemein"), "Frame_Pfade_Allgemein",
               {{PathProjects, 63, "eigene Projekte :", "Label_Path_0"},
                {PathRVPDesigner, 64, "Ravipad-Designer :", "Label_Path_7"}});
    path_group(65, QStringLiteral("Bibliotheken"), "Frame_Bibliotheken",
               {{PathIRC, 66, "Infrarot-Treiber :", "Label_Path_1"},
                {PathRSC, 67, "RS232 / TCPIP-Treiber :", "Label_Path_2"},
                {PathMAC, 68, "Makros :", "Label_Path_3"},
                {PathCML, 69, "Emails :", "Label_Path_4"},
                {PathEIB, 0, "EIB :", "Label_Path_8"}});
    // This group is kept as a member because its visibility doubles as the import switch:
    // Initial_Options() sets it and values() reads it back.
    importe_ = path_group(70, QStringLiteral("Importe"), "Importe",
                          {{PathAMX_IRL, 71, "IRL-Dateien :", "Label_Path_5"},
                           {PathCRESTRON_IR, 72, "IR-Dateien :", "Label_Path_6"}});
    l3->addStretch();
    option_tab_->addTab(page3, QStringLiteral("Programm-Pfade"));
}

// Page 4: RSC-Programmteil.
void KVL_Studio_Optionen::build_rsc_page()
{
    auto* page4 = new QWidget;
    page4->setObjectName(QStringLiteral("OptionTab_Frame_3"));
    auto* g4 = new QGridLayout(page4);
    // The upper limits 5 and 9 are also the limits for the stored values, since a number without
    // an entry in the list cannot be selected.
    max_rsc_windows_ = number_list("maxRSCWindows", 5, page4);
    tabplus_ = number_list("Tabellenerweiterung_autom", 9, page4);
    g4->addWidget(label(texts_, 73, QStringLiteral("maximale RSC-Fenster ="), "Label_maxRSC", page4), 0, 0);
    g4->addWidget(max_rsc_windows_, 0, 1);
    g4->addWidget(label(texts_, 74, QStringLiteral("autom. Tabellenerweiterung ="), "Label_Tabplus", page4), 1, 0);
    g4->addWidget(tabplus_, 1, 1);
    g4->setColumnStretch(2, 1);
    g4->setRowStretch(2, 1);
    option_tab_->addTab(page4, QStringLiteral("RSC-Programmteil"));
}

// Page 5: IRC-Programmteil.
void KVL_Studio_Optionen::build_irc_page()
{
    auto* page5 = new QWidget;
    page5->setObjectName(QStringLiteral("OptionTab_Frame_4"));
    auto* l5 = new QGridLayout(page5);
    max_irc_windows_ = number_list("maxIRCWindows", 5, page5);
    auto* max_row = new QHBoxLayout;
    max_row->addWidget(label(texts_, 75, QStringLiteral("maximale IRC-Fenster ="), "Label_maxIRC", page5));
    max_row->addWidget(max_irc_windows_);
    max_row->addStretch();
    l5->addLayout(max_row, 0, 0, 1, 2);

    auto* learn = group(texts_, 76, QStringLiteral("IR-Lernoptionen"), "Frame_IR_Lern", page5);
    auto* gl = new QGridLayout(learn);
    sound_ = texts_.check_box(QStringLiteral("Soundeffekte"), 77, learn);
    sound_->setObjectName(QStringLiteral("IRC_ProgrOption_1"));
    learn_countdown_ = two_digit_box("IR_Learn_Contdown", learn);
    gl->addWidget(sound_, 0, 0, 1, 2);
    auto* countdown_label =
        label(texts_, 78, QStringLiteral("IR-Lern Countdown bis Zeitüberschreitung"), "Label_Countdown", learn);
    // The dialog's size follows the size hint, so this long label is wrapped to keep it from
    // widening the whole window.
    countdown_label->setWordWrap(true);
    gl->addWidget(countdown_label, 1, 0);
    gl->addWidget(learn_countdown_, 1, 1);
    l5->addWidget(learn, 1, 0);

    auto* imports = group(texts_, 79, QStringLiteral("IR-Importoptionen"), "Frame_IR_Import", page5);
    auto* gi = new QVBoxLayout(imports);
    // A repeat count group; with an option button the group's title is the button's text.
    auto repeat_group = [&](int text_no, const QString& title, const char* name, QLineEdit*& box,
                            const char* box_name, QRadioButton** option, const char* option_name) {
        // With an option button the box gets neither title nor text number; both go to the button,
        // so the heading does not appear twice.
        auto* g = group(texts_, option ? 0 : text_no, option ? QString() : title, name, imports);
        auto* grid = new QGridLayout(g);
        int r = 0;
        if (option) {
            *option = new QRadioButton(title, g);
            (*option)->setObjectName(QString::fromLatin1(option_name));
            texts_.remember(*option, text_no);
            grid->addWidget(*option, r++, 0, 1, 3);
        }
        // box is a reference to the member passed in, so this assignment sets ccf_repeatings_,
        // crestron_repeatings_ or amx_repeatings_.
        box = two_digit_box(box_name, g);
        grid->addWidget(label(texts_, 81, QStringLiteral("IR-Code Wiederholungen :"), "Label_Wiederholungen", g), r, 0);
        grid->addWidget(box, r, 1);
        grid->addWidget(label(texts_, 82, QStringLiteral("(Repeating)"), "Label_Repeating", g), r, 2);
        gi->addWidget(g);
        return g;
    };
    // The CCF group has no option button and takes no part in the choice between IR and IRL. Its
    // returned pointer is not kept, as Initial_Options() leaves this group visible in either case.
    repeat_group(80, QStringLiteral("CCF-Pronto-Import Optionen"), "Frame_CCF", ccf_repeatings_, "CCF_Repeatings",
                 nullptr, nullptr);
    ir_import_group_ = repeat_group(83, QStringLiteral("IR-Import Optionen"), "IR_Import_Group", crestron_repeatings_,
                                    "Crestron_Repeatings", &import_ir_, "IR_Default_ImportBiblio_1");
    irl_import_group_ = repeat_group(84, QStringLiteral("IRL-Import Optionen"), "IRL_Import_Group", amx_repeatings_,
                                     "AMX_Repeatings", &import_irl_, "IR_Default_ImportBiblio_0");
    // One choice across both groups.
    connect(import_ir_, &QRadioButton::toggled, this, [this](bool on) {
        // Radio buttons exclude each other by themselves only under the same parent, and these two
        // sit in different group boxes. Only a change to on is passed across; the other button's
        // change to off then ends in its own handler, so the two do not call each other in a loop.
        if (on)
            import_irl_->setChecked(false);
    });
    connect(import_irl_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            import_ir_->setChecked(false);
    });
    l5->addWidget(imports, 1, 1, 2, 1);
    l5->setRowStretch(2, 1);
    option_tab_->addTab(page5, QStringLiteral("IRC-Programmteil"));
}

// OK and Abbrechen.
void KVL_Studio_Optionen::build_buttons(QVBoxLayout* outer)
{
    auto* buttons = new QHBoxLayout;
    ok_ = texts_.button(QStringLiteral("OK"), 60, this);
    ok_->setObjectName(QStringLiteral("OK"));
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    cancel_->setObjectName(QStringLiteral("Abbrechen"));
    // Keeps Enter free for the focus chain set up in build(), instead of having it press OK or
    // Abbrechen from within a field.
    for (QPushButton* b : {ok_, cancel_})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);
}

// Reaches only widgets already registered with texts_, so it has to run after build().
void KVL_Studio_Optionen::Sprachtexte_setzen()
{
    texts_.apply();
}

void KVL_Studio_Optionen::Initial_Options()
{
    // The kvl:: prefix is needed: inside the class the member of the same name hides the free
    // function that reads the settings.
    const ProgramOptions o = kvl::Initial_Options(st_);
    terminal_on_top_->setChecked(o.terminal_on_top);
    first_dev_nr_->setText(o.dev_nr);
    first_ip_->setText(o.ip);
    first_mask_->setText(o.mask);
    first_gateway_->setText(o.gate);
    auto_cascading_->setChecked(o.auto_cascade);
    for (int row = 0; row < kProgramPathRows; ++row)
        project_path_[size_t(row)]->setText(o.paths[size_t(row)]);
    // The lists count from 1 and the index from 0, so a stored 3 selects index 2 and values()
    // turns it back into 3. A number outside the list selects nothing, which leaves index -1 and
    // would be read back as 0.
    max_rsc_windows_->setCurrentIndex(o.max_rsc_windows - 1);
    tabplus_->setCurrentIndex(o.tabplus - 1);
    max_irc_windows_->setCurrentIndex(o.max_irc_windows - 1);
    sound_->setChecked(o.sound);
    (o.ir_import ? import_ir_ : import_irl_)->setChecked(true);
    learn_countdown_->setText(o.learn_countdown);
    amx_repeatings_->setText(o.amx_repeat);
    crestron_repeatings_->setText(o.crestron_repeat);
    ccf_repeatings_->setText(o.ccf_repeat);

    // The import features are shown only where the settings carry the import switch.
    importe_->setVisible(o.import_features);
    // Hidden fields keep the texts set above, so values() still returns the import paths and
    // repeat counts unchanged.
    ir_import_group_->setVisible(o.import_features);
    irl_import_group_->setVisible(o.import_features);
}

// Mirror image of Initial_Options(), reading the widgets without touching st_. A new option has to
// be added in both places, otherwise what the user entered does not reach Save_Options.
ProgramOptions KVL_Studio_Optionen::values() const
{
    ProgramOptions o;
    o.terminal_on_top = terminal_on_top_->isChecked();
    o.dev_nr = first_dev_nr_->text();
    o.ip = first_ip_->text();
    o.mask = first_mask_->text();
    o.gate = first_gateway_->text();
    o.auto_cascade = auto_cascading_->isChecked();
    for (int row = 0; row < kProgramPathRows; ++row)
        o.paths[size_t(row)] = project_path_[size_t(row)]->text();
    o.max_rsc_windows = max_rsc_windows_->currentIndex() + 1;
    o.tabplus = tabplus_->currentIndex() + 1;
    o.max_irc_windows = max_irc_windows_->currentIndex() + 1;
    o.sound = sound_->isChecked();
    // Taken from the IRL button alone, so the result is IR if neither button is on.
    o.ir_import = !import_irl_->isChecked();
    // isHidden() tells whether the group itself was hidden. isVisible() would also be false while
    // another tab is in front, and the import switch would then depend on the page the user last
    // looked at.
    o.import_features = !importe_->isHidden();
    o.learn_countdown = learn_countdown_->text();
    o.amx_repeat = amx_repeatings_->text();
    o.crestron_repeat = crestron_repeatings_->text();
    o.ccf_repeat = ccf_repeatings_->text();
    return o;
}

void KVL_Studio_Optionen::choose_folder(int row)
{
    // Preselected is the folder in force, not the text of the box.
    const QString chosen = Ordner_auswaehlen(QStringLiteral("?"), program_path(st_.Prog_Pfad, row), this);
    // An empty result leaves the box as it was. A chosen folder goes only into the box and is
    // passed on when OK calls values(), so picking again before that still starts from the folder
    // in force.
    if (!chosen.isEmpty())
        project_path_[size_t(row)]->setText(chosen);
}

void KVL_Studio_Optionen::ok_clicked()
{
    // A settings file that refuses the write: say why and stay open (the values are in force).
    const WriteResult saved = Save_Options(st_, values());
    if (!saved) {
        // build() gives the window title a leading blank, which is trimmed for the title of the
        // message.
        PromptService::message(this, with_reason(QStringLiteral("Programm-Optionen nicht gespeichert !"), saved),
                               trim_blanks(windowTitle()), QMessageBox::Warning);
        return;
    }
    accept();
}

// Runs the dialog modally and returns true only after a successful save. False does not prove that
// nothing changed: the terminal-on-top click acts at once, and after a refused write the values
// are in force even if the user then cancels.
bool show_options_dialog(KorvexState& st, QWidget* parent)
{
    KVL_Studio_Optionen dlg(st, parent);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace kvl
