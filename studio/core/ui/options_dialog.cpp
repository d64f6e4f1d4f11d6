#include "studio/core/ui/options_dialog.h"

#include "common/ui/folder_picker.h"
#include "common/ui/input_filters.h"
#include "common/ui/language_ui.h"
#include "common/ui/prompt.h"
#include "common/text_utils.h"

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

// Twips of the original layout at 15 twips per pixel.
constexpr int kWidth = 8205 / 15;
constexpr int kHeight = 5715 / 15;

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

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
    build();
    Sprachtexte_setzen();
    Initial_Options();
}

void KVL_Studio_Optionen::build()
{
    setWindowTitle(QStringLiteral(" Programm-Optionen"));

    auto* outer = new QVBoxLayout(this);
    OptionTab = new QTabWidget(this);
    OptionTab->setObjectName(QStringLiteral("OptionTab"));
    OptionTab->setUsesScrollButtons(false);
    outer->addWidget(OptionTab);

    // Page 1: Allgemein.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("OptionTab_Frame_0"));
    auto* l1 = new QVBoxLayout(page1);
    Allg_TerminalOnTop = new QCheckBox(QStringLiteral("Terminalfenster immer im Vordergrund"), page1);
    Allg_TerminalOnTop->setObjectName(QStringLiteral("Allg_TerminalOnTop"));
    l1->addWidget(Allg_TerminalOnTop);
    l1->addStretch();
    OptionTab->addTab(page1, QStringLiteral("Allgemein"));

    // Page 2: System Eigenschaften.
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("OptionTab_Frame_1"));
    auto* l2 = new QVBoxLayout(page2);
    auto* auto_group = new QGroupBox(QStringLiteral("autom. System-Konfiguration"), page2);
    auto_group->setObjectName(QStringLiteral("Frame_AutoConfig"));
    auto* g2 = new QGridLayout(auto_group);
    First_DEV_Nr = new QLineEdit(auto_group);
    First_DEV_Nr->setObjectName(QStringLiteral("First_DEV_Nr"));
    First_DEV_Nr->setMaxLength(5);
    First_IP_Addr = new QLineEdit(auto_group);
    First_IP_Addr->setObjectName(QStringLiteral("First_IP_Addr"));
    First_IP_Mask = new QLineEdit(auto_group);
    First_IP_Mask->setObjectName(QStringLiteral("First_IP_Mask"));
    First_IP_Gateway = new QLineEdit(auto_group);
    First_IP_Gateway->setObjectName(QStringLiteral("First_IP_Gateway"));
    {
        FieldRule rule;
        rule.keep = kDigits;
        rule.max = 32000;
        rule.min_on_leave = 1;
        install_filter(First_DEV_Nr, rule);
    }
    First_DEV_Nr->setMaximumWidth(70);
    g2->setColumnStretch(2, 1);
    for (QLineEdit* e : {First_IP_Addr, First_IP_Mask, First_IP_Gateway}) {
        e->setMaxLength(15);
        e->setMaximumWidth(130);
        FieldRule rule;
        rule.keep = kDigitsDot;
        install_filter(e, rule);
    }
    g2->addWidget(label(QStringLiteral("Erste Geräte-Nr. :"), "Label_DevNr", auto_group), 0, 0);
    g2->addWidget(First_DEV_Nr, 0, 1);
    g2->addWidget(label(QStringLiteral("Erste IP-Adresse :"), "Label_IP", auto_group), 1, 0);
    g2->addWidget(First_IP_Addr, 1, 1);
    g2->addWidget(label(QStringLiteral("IP-Maske :"), "Label_Mask", auto_group), 2, 0);
    g2->addWidget(First_IP_Mask, 2, 1);
    g2->addWidget(label(QStringLiteral("Gateway  :"), "Label_Gate", auto_group), 3, 0);
    g2->addWidget(First_IP_Gateway, 3, 1);
    Auto_Cascading_check = new QCheckBox(QStringLiteral("autom. Cascading IP-Adressen für alle Systeme setzen"), auto_group);
    Auto_Cascading_check->setObjectName(QStringLiteral("Auto_Cascading_check"));
    g2->addWidget(Auto_Cascading_check, 4, 0, 1, 2);
    l2->addWidget(auto_group);
    l2->addStretch();
    OptionTab->addTab(page2, QStringLiteral("System Eigenschaften"));

    // Page 3: Programm-Pfade.
    auto* page3 = new QWidget;
    page3->setObjectName(QStringLiteral("OptionTab_Frame_2"));
    auto* l3 = new QVBoxLayout(page3);
    l3->setSpacing(2);
    struct Row {
        int row;
        const char* text;
        const char* label_name;
    };
    auto path_group = [&](const QString& title, const char* name, std::initializer_list<Row> rows) {
        auto* g = new QGroupBox(title, page3);
        g->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(g);
        grid->setVerticalSpacing(1);
        int r = 0;
        for (const Row& row : rows) {
            auto* edit = new QLineEdit(g);
            edit->setObjectName(QStringLiteral("Project_Path_%1").arg(row.row));
            auto* button = new QPushButton(QStringLiteral("..."), g);
            button->setObjectName(QStringLiteral("Path_select_%1").arg(row.row));
            button->setFixedWidth(28);
            button->setAutoDefault(false);
            Project_Path[size_t(row.row)] = edit;
            Path_select[size_t(row.row)] = button;
            grid->addWidget(label(QString::fromUtf8(row.text), row.label_name, g), r, 0);
            grid->addWidget(edit, r, 1);
            grid->addWidget(button, r, 2);
            const int i = row.row;
            connect(button, &QPushButton::clicked, this, [this, i] { choose_folder(i); });
            ++r;
        }
        grid->setColumnMinimumWidth(0, 130);
        l3->addWidget(g);
        return g;
    };
    path_group(QStringLiteral("Allgemein"), "Frame_Pfade_Allgemein",
               {{PathProjects, "eigene Projekte :", "Label_Path_0"}, {PathRVPDesigner, "Ravipad-Designer :", "Label_Path_7"}});
    path_group(QStringLiteral("Bibliotheken"), "Frame_Bibliotheken",
               {{PathIRC, "Infrarot-Treiber :", "Label_Path_1"},
                {PathRSC, "RS232 / TCPIP-Treiber :", "Label_Path_2"},
                {PathMAC, "Makros :", "Label_Path_3"},
                {PathCML, "Emails :", "Label_Path_4"},
                {PathEIB, "EIB :", "Label_Path_8"}});
    Importe = path_group(QStringLiteral("Importe"), "Importe",
                         {{PathAMX_IRL, "IRL-Dateien :", "Label_Path_5"}, {PathCRESTRON_IR, "IR-Dateien :", "Label_Path_6"}});
    l3->addStretch();
    OptionTab->addTab(page3, QStringLiteral("Programm-Pfade"));

    // Page 4: RSC-Programmteil.
    auto* page4 = new QWidget;
    page4->setObjectName(QStringLiteral("OptionTab_Frame_3"));
    auto* g4 = new QGridLayout(page4);
    maxRSCWindows = number_list("maxRSCWindows", 5, page4);
    Tabellenerweiterung_autom = number_list("Tabellenerweiterung_autom", 9, page4);
    g4->addWidget(label(QStringLiteral("maximale RSC-Fenster ="), "Label_maxRSC", page4), 0, 0);
    g4->addWidget(maxRSCWindows, 0, 1);
    g4->addWidget(label(QStringLiteral("autom. Tabellenerweiterung ="), "Label_Tabplus", page4), 1, 0);
    g4->addWidget(Tabellenerweiterung_autom, 1, 1);
    g4->setColumnStretch(2, 1);
    g4->setRowStretch(2, 1);
    OptionTab->addTab(page4, QStringLiteral("RSC-Programmteil"));

    // Page 5: IRC-Programmteil.
    auto* page5 = new QWidget;
    page5->setObjectName(QStringLiteral("OptionTab_Frame_4"));
    auto* l5 = new QGridLayout(page5);
    maxIRCWindows = number_list("maxIRCWindows", 5, page5);
    auto* max_row = new QHBoxLayout;
    max_row->addWidget(label(QStringLiteral("maximale IRC-Fenster ="), "Label_maxIRC", page5));
    max_row->addWidget(maxIRCWindows);
    max_row->addStretch();
    l5->addLayout(max_row, 0, 0, 1, 2);

    auto* learn = new QGroupBox(QStringLiteral("IR-Lernoptionen"), page5);
    learn->setObjectName(QStringLiteral("Frame_IR_Lern"));
    auto* gl = new QGridLayout(learn);
    IRC_ProgrOption_Sound = new QCheckBox(QStringLiteral("Soundeffekte"), learn);
    IRC_ProgrOption_Sound->setObjectName(QStringLiteral("IRC_ProgrOption_1"));
    IR_Learn_Contdown = two_digit_box("IR_Learn_Contdown", learn);
    gl->addWidget(IRC_ProgrOption_Sound, 0, 0, 1, 2);
    auto* countdown_label = label(QStringLiteral("IR-Lern Countdown bis Zeitüberschreitung"), "Label_Countdown", learn);
    countdown_label->setWordWrap(true);
    gl->addWidget(countdown_label, 1, 0);
    gl->addWidget(IR_Learn_Contdown, 1, 1);
    l5->addWidget(learn, 1, 0);

    auto* imports = new QGroupBox(QStringLiteral("IR-Importoptionen"), page5);
    imports->setObjectName(QStringLiteral("Frame_IR_Import"));
    auto* gi = new QVBoxLayout(imports);
    auto repeat_group = [&](const QString& title, const char* name, QLineEdit*& box, const char* box_name,
                            QRadioButton** option, const char* option_name) {
        auto* g = new QGroupBox(option ? QString() : title, imports);
        g->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(g);
        int r = 0;
        if (option) {
            *option = new QRadioButton(title, g);
            (*option)->setObjectName(QString::fromLatin1(option_name));
            grid->addWidget(*option, r++, 0, 1, 3);
        }
        box = two_digit_box(box_name, g);
        grid->addWidget(label(QStringLiteral("IR-Code Wiederholungen :"), "Label_Wiederholungen", g), r, 0);
        grid->addWidget(box, r, 1);
        grid->addWidget(label(QStringLiteral("(Repeating)"), "Label_Repeating", g), r, 2);
        gi->addWidget(g);
        return g;
    };
    repeat_group(QStringLiteral("CCF-Pronto-Import Optionen"), "Frame_CCF", CCF_Repeatings, "CCF_Repeatings", nullptr,
                 nullptr);
    IR_Import_Group = repeat_group(QStringLiteral("IR-Import Optionen"), "IR_Import_Group", Crestron_Repeatings,
                                   "Crestron_Repeatings", &IR_Default_ImportBiblio_IR, "IR_Default_ImportBiblio_1");
    IRL_Import_Group = repeat_group(QStringLiteral("IRL-Import Optionen"), "IRL_Import_Group", AMX_Repeatings,
                                    "AMX_Repeatings", &IR_Default_ImportBiblio_IRL, "IR_Default_ImportBiblio_0");
    // One choice across both groups.
    connect(IR_Default_ImportBiblio_IR, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            IR_Default_ImportBiblio_IRL->setChecked(false);
    });
    connect(IR_Default_ImportBiblio_IRL, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            IR_Default_ImportBiblio_IR->setChecked(false);
    });
    l5->addWidget(imports, 1, 1, 2, 1);
    l5->setRowStretch(2, 1);
    OptionTab->addTab(page5, QStringLiteral("IRC-Programmteil"));

    // Buttons.
    auto* buttons = new QHBoxLayout;
    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    Abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    for (QPushButton* b : {OK, Abbrechen})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(OK);
    buttons->addWidget(Abbrechen);
    outer->addLayout(buttons);

    enter_moves_focus(First_DEV_Nr, First_IP_Addr);
    enter_moves_focus(First_IP_Addr, First_IP_Mask);
    enter_moves_focus(First_IP_Mask, First_IP_Gateway);
    enter_moves_focus(First_IP_Gateway, OK);

    connect(Allg_TerminalOnTop, &QCheckBox::clicked, this,
            [this](bool on) { st_.Studio_Opt.TerminalOnTop = on ? 1 : 0; });
    connect(OK, &QPushButton::clicked, this, [this] { ok_clicked(); });
    connect(Abbrechen, &QPushButton::clicked, this, &QDialog::reject);

    // The original size, grown where the system's dialog font needs more room.
    const QSize hint = sizeHint();
    setFixedSize(qMax(kWidth, hint.width()), qMax(kHeight, hint.height()));
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void KVL_Studio_Optionen::Sprachtexte_setzen()
{
    auto lbl = [this](const char* name) { return findChild<QLabel*>(QString::fromLatin1(name)); };
    auto grp = [this](const char* name) { return findChild<QGroupBox*>(QString::fromLatin1(name)); };
    relabel_title(this, 48);
    for (int i = 0; i < 5; ++i)
        relabel_tab(OptionTab, i, 49 + i);
    relabel(Allg_TerminalOnTop, 54);
    relabel(grp("Frame_AutoConfig"), 55);
    relabel(lbl("Label_DevNr"), 56);
    relabel(lbl("Label_IP"), 57);
    relabel(lbl("Label_Mask"), 58);
    relabel(lbl("Label_Gate"), 59);
    relabel(Auto_Cascading_check, 62);
    relabel(grp("Frame_Pfade_Allgemein"), 49);
    relabel(lbl("Label_Path_0"), 63);
    relabel(lbl("Label_Path_7"), 64);
    relabel(grp("Frame_Bibliotheken"), 65);
    relabel(lbl("Label_Path_1"), 66);
    relabel(lbl("Label_Path_2"), 67);
    relabel(lbl("Label_Path_3"), 68);
    relabel(lbl("Label_Path_4"), 69);
    relabel(Importe, 70);
    relabel(lbl("Label_Path_5"), 71);
    relabel(lbl("Label_Path_6"), 72);
    relabel(lbl("Label_maxRSC"), 73);
    relabel(lbl("Label_Tabplus"), 74);
    relabel(lbl("Label_maxIRC"), 75);
    relabel(grp("Frame_IR_Lern"), 76);
    relabel(IRC_ProgrOption_Sound, 77);
    relabel(lbl("Label_Countdown"), 78);
    relabel(grp("Frame_IR_Import"), 79);
    relabel(grp("Frame_CCF"), 80);
    for (QLabel* l : findChildren<QLabel*>(QStringLiteral("Label_Wiederholungen")))
        relabel(l, 81);
    for (QLabel* l : findChildren<QLabel*>(QStringLiteral("Label_Repeating")))
        relabel(l, 82);
    relabel(IR_Default_ImportBiblio_IR, 83);
    relabel(IR_Default_ImportBiblio_IRL, 84);
    relabel(OK, 60);
    relabel(Abbrechen, 61);
}

void KVL_Studio_Optionen::Initial_Options()
{
    const ProgramOptions o = kvl::Initial_Options(st_);
    Allg_TerminalOnTop->setChecked(o.terminal_on_top);
    First_DEV_Nr->setText(o.dev_nr);
    First_IP_Addr->setText(o.ip);
    First_IP_Mask->setText(o.mask);
    First_IP_Gateway->setText(o.gate);
    Auto_Cascading_check->setChecked(o.auto_cascade);
    for (int row = 0; row < kProgramPathRows; ++row)
        Project_Path[size_t(row)]->setText(o.paths[size_t(row)]);
    maxRSCWindows->setCurrentIndex(o.max_rsc_windows - 1);
    Tabellenerweiterung_autom->setCurrentIndex(o.tabplus - 1);
    maxIRCWindows->setCurrentIndex(o.max_irc_windows - 1);
    IRC_ProgrOption_Sound->setChecked(o.sound);
    (o.ir_import ? IR_Default_ImportBiblio_IR : IR_Default_ImportBiblio_IRL)->setChecked(true);
    IR_Learn_Contdown->setText(o.learn_countdown);
    AMX_Repeatings->setText(o.amx_repeat);
    Crestron_Repeatings->setText(o.crestron_repeat);
    CCF_Repeatings->setText(o.ccf_repeat);

    // The import features are shown only where the settings carry the import switch.
    Importe->setVisible(o.import_features);
    IR_Import_Group->setVisible(o.import_features);
    IRL_Import_Group->setVisible(o.import_features);
}

ProgramOptions KVL_Studio_Optionen::values() const
{
    ProgramOptions o;
    o.terminal_on_top = Allg_TerminalOnTop->isChecked();
    o.dev_nr = First_DEV_Nr->text();
    o.ip = First_IP_Addr->text();
    o.mask = First_IP_Mask->text();
    o.gate = First_IP_Gateway->text();
    o.auto_cascade = Auto_Cascading_check->isChecked();
    for (int row = 0; row < kProgramPathRows; ++row)
        o.paths[size_t(row)] = Project_Path[size_t(row)]->text();
    o.max_rsc_windows = maxRSCWindows->currentIndex() + 1;
    o.tabplus = Tabellenerweiterung_autom->currentIndex() + 1;
    o.max_irc_windows = maxIRCWindows->currentIndex() + 1;
    o.sound = IRC_ProgrOption_Sound->isChecked();
    o.ir_import = !IR_Default_ImportBiblio_IRL->isChecked();
    o.import_features = !Importe->isHidden();
    o.learn_countdown = IR_Learn_Contdown->text();
    o.amx_repeat = AMX_Repeatings->text();
    o.crestron_repeat = Crestron_Repeatings->text();
    o.ccf_repeat = CCF_Repeatings->text();
    return o;
}

void KVL_Studio_Optionen::choose_folder(int row)
{
    // Preselected is the folder in force, not the text of the box.
    const QString chosen = Ordner_auswaehlen(QStringLiteral("?"), program_path(st_.Prog_Pfad, row), this);
    if (!chosen.isEmpty())
        Project_Path[size_t(row)]->setText(chosen);
}

void KVL_Studio_Optionen::ok_clicked()
{
    // A settings file that refuses the write: say why and stay open (the values are in force).
    const WriteResult saved = Save_Options(st_, values());
    if (!saved) {
        PromptService::message(this, with_reason(QStringLiteral("Programm-Optionen nicht gespeichert !"), saved),
                               trim_blanks(windowTitle()), QMessageBox::Warning);
        return;
    }
    accept();
}

bool show_options_dialog(KorvexState& st, QWidget* parent)
{
    KVL_Studio_Optionen dlg(st, parent);
    return dlg.exec() == QDialog::Accepted;
}

} // namespace kvl
