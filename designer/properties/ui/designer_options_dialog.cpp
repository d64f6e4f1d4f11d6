/*
 * Shows the designer's program options on three tabs and carries them between the option state and
 * the controls. The constructor builds the tabs, applies the language texts and then loads the
 * fields through Initial_Options(); values() gathers them again, and ok_clicked() hands that
 * bundle to Save_Options(). Until then edits stay in the controls, except the terminal check box,
 * which writes to the shared state at each click. The current tab also decides which help context
 * F1 asks for.
 */
#include "designer/properties/ui/designer_options_dialog.h"

#include "common/ui/folder_picker.h"
#include "common/ui/input_filters.h"
#include "common/ui/program_info.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/properties/ui/property_widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace kvl {

Design_Progr_Optionen::Design_Progr_Optionen(PropertyContext& context, QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      ctx_(context)
{
    setWindowTitle(QStringLiteral(" Programm-Optionen"));
    texts_.remember_title(this, 17);
    // Has to run before the steps below: the language texts, the tab selection and the loading all
    // work on controls that are created here.
    build();
    // 1. in the middle of the screen, 2. relabelled, 3. the first tab, 4. the fields, 5. help context 3.
    adjustSize();
    centre_on_screen(this);
    Sprachtexte_setzen();
    tabs_->setCurrentIndex(0);
    Initial_Options();
    // Set by hand because currentChanged is not emitted when tab 0 is already the current one.
    help_context_ = 3;
}

void Design_Progr_Optionen::build()
{
    auto* outer = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setUsesScrollButtons(false);
    outer->addWidget(tabs_);

    // The order is fixed: each builder appends its tab and then registers the tab's text under a
    // literal index (0, 1, 2), so swapping two calls would put the texts on the wrong tabs.
    build_general_tab();
    build_design_tab();
    build_paths_tab();

    std::tie(ok_, cancel_) = add_closing_buttons(texts_, outer, QStringLiteral("OK"), this);
    // Keeps the dialog at its layout's size hint; it follows when texts of another length are
    // applied, and the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Enter walks through the fields in two separate chains, one on each of the first two tabs.
    // The pointers are set by the tab builders, so this cannot move above them.
    enter_moves_focus(dev_nr_, dev_ip_);
    enter_moves_focus(dev_ip_, server_ip_);
    enter_moves_focus(server_ip_, server_port_);
    enter_moves_focus(resolution_[0], resolution_[1]);
    enter_moves_focus(resolution_[1], resolution_[2]);
    enter_moves_focus(resolution_[2], resolution_[3]);
    enter_moves_focus(resolution_[3], page_colour_);

    // The terminal flag is in force from the click on.
    connect(terminal_, &QCheckBox::clicked, this,
            [this](bool on) { ctx_.st.Fenster_Opt.TerminalOnTop = on ? 1 : 0; });
    // Help contexts follow the tab index: tab 0 gives 3, tab 1 gives 4, tab 2 gives 5. Inserting a
    // tab shifts the contexts of those behind it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) { help_context_ = i + 3; });
    connect(ok_, &QPushButton::clicked, this, &Design_Progr_Optionen::ok_clicked);
}

// Tab 1: Allgemein.
void Design_Progr_Optionen::build_general_tab()
{
    // Made without a parent; addTab() at the end hands the page, and with it the controls created
    // on it, to the tab widget.
    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    auto* devices = texts_.group(QStringLiteral("Bediengeräte-Vorgaben"), 734, general);
    auto* dg = new QGridLayout(devices);
    dg->addWidget(numbered_label(texts_, QStringLiteral("Geräte-Nummer :"), 160, devices, {}, QStringLiteral(" :")), 0, 0);
    dev_nr_ = device_number_field(devices);
    dg->addWidget(dev_nr_, 0, 1);
    dg->addWidget(numbered_label(texts_, QStringLiteral("eigene IP-Adr. :"), 735, devices, {}, QStringLiteral(" :")), 1,
                  0);
    dev_ip_ = text_field(devices, 15, 1800);
    filter_ip_backspacing(dev_ip_);
    dg->addWidget(dev_ip_, 1, 1);
    dg->setColumnStretch(2, 1);
    gl->addWidget(devices);
    auto* server = texts_.group(QStringLiteral("Server-Kontaktvorgaben"), 736, general);
    auto* sg = new QGridLayout(server);
    sg->addWidget(numbered_label(texts_, QStringLiteral("Server-IP :"), 737, server, {}, QStringLiteral(" :")), 0, 0);
    server_ip_ = text_field(server, 15, 1800);
    filter_ip_backspacing(server_ip_);
    sg->addWidget(server_ip_, 0, 1);
    sg->addWidget(numbered_label(texts_, QStringLiteral("Server-Port :"), 738, server, {}, QStringLiteral(" :")), 1, 0);
    server_port_ = server_port_field(server);
    sg->addWidget(server_port_, 1, 1);
    sg->setColumnStretch(2, 1);
    gl->addWidget(server);
    terminal_ = texts_.check_box(QStringLiteral("Terminalfenster immer im Vordergrund"), 54, general);
    gl->addWidget(terminal_);
    gl->addStretch();
    tabs_->addTab(general, QStringLiteral("Allgemein"));
    texts_.remember_tab(tabs_, 0, 49);
}

// Tab 2: Design-Eigenschaften.
void Design_Progr_Optionen::build_design_tab()
{
    auto* design = new QWidget;
    auto* dl = new QVBoxLayout(design);
    auto* defaults = texts_.group(QStringLiteral("Designer-Vorgaben"), 739, design);
    auto* fg = new QGridLayout(defaults);
    resolution_ = add_size_rows(texts_, fg, 0, QStringLiteral("Vorgabe Seiten-Auflösung"), 740, defaults);
    page_colour_ = new ColourButton(QStringLiteral("Seiten-Hintergrundfarbe"), defaults);
    texts_.remember(page_colour_, 744);
    // Row 2 lies below the size rows, which add_size_rows() was told to start at row 0 of the same
    // grid.
    fg->addWidget(page_colour_, 2, 1, Qt::AlignLeft);
    dl->addWidget(defaults);
    auto* keyboard = texts_.group(QStringLiteral("Tastatur Verschiebung/Größenanpassung"), 745, design);
    auto* kg = new QHBoxLayout(keyboard);
    kg->addWidget(numbered_label(texts_, QStringLiteral("Rastergitter Vertikal und Horizontal in Pixel ="), 746, keyboard,
                                 {}, QStringLiteral(" =")));
    // The limit has to agree with the range named in the label behind the field; the rest of the
    // rule keeps its defaults.
    FieldRule grid_rule;
    grid_rule.max = 32;
    pixel_shift_ = digit_field(keyboard, 2, 450, grid_rule);
    kg->addWidget(pixel_shift_);
    kg->addWidget(numbered_label(texts_, QStringLiteral("(1 - 32 Pixel)"), 747, keyboard));
    kg->addStretch();
    dl->addWidget(keyboard);
    id_tooltips_ = texts_.check_box(QStringLiteral("\"ID=(Nr.)\" als Tooltip-Anzeige der Bedienelemente"), 748, design);
    dl->addWidget(id_tooltips_);
    auto* protocol_row = new QHBoxLayout;
    protocol_row->addWidget(numbered_label(texts_, QStringLiteral("Tooltip-Anzeige der Protokoll-Funktionen für alle :"),
                                           1007, design, {}, QStringLiteral(" :")));
    tooltip_buttons_ = texts_.check_box(QStringLiteral("Tasten"), 1009, design);
    tooltip_sliders_ = texts_.check_box(QStringLiteral("Regler"), 1008, design);
    protocol_row->addWidget(tooltip_buttons_);
    protocol_row->addWidget(tooltip_sliders_);
    protocol_row->addStretch();
    dl->addLayout(protocol_row);
    dl->addStretch();
    tabs_->addTab(design, QStringLiteral("Design-Eigenschaften"));
    texts_.remember_tab(tabs_, 1, 733);
}

// Tab 3: Programm-Pfade.
void Design_Progr_Optionen::build_paths_tab()
{
    auto* folders = new QWidget;
    auto* pl = new QVBoxLayout(folders);
    // One line of a path group. `folder` is the index shared by paths_, path_buttons_,
    // DesignerOptionFields::folders and designer_folder(); `german` is read as UTF-8, which the
    // umlauts need.
    struct Row {
        int folder;
        const char* german;
        int text_no;
    };
    // Builds one titled group with a label, an edit and a "..." button per row. Capturing by
    // reference is fine here, as the lambda is called within this function and not kept.
    auto path_group = [&](const QString& title, int title_no, std::initializer_list<Row> rows) {
        auto* g = texts_.group(title, title_no, folders);
        auto* grid = new QGridLayout(g);
        int r = 0;
        for (const Row& row : rows) {
            grid->addWidget(numbered_label(texts_, QString::fromUtf8(row.german), row.text_no, g, {}, QStringLiteral(" :")), r,
                            0);
            auto* edit = new QLineEdit(g);
            edit->setMinimumWidth(twips_to_pixels(4200));
            auto* button = new QPushButton(QStringLiteral("..."), g);
            button->setFixedWidth(28);
            // A push button in a QDialog is auto-default unless told otherwise, so Enter in a line
            // edit could open a folder picker instead of reaching OK.
            button->setAutoDefault(false);
            grid->addWidget(edit, r, 1);
            grid->addWidget(button, r, 2);
            paths_[size_t(row.folder)] = edit;
            path_buttons_[size_t(row.folder)] = button;
            // The click handler outlives this loop and its `row`, so it takes the index as a copy.
            const int i = row.folder;
            connect(button, &QPushButton::clicked, this, [this, i] { choose_folder(i); });
            ++r;
        }
        grid->setColumnStretch(1, 1);
        grid->setColumnMinimumWidth(0, twips_to_pixels(2700)); // both groups align their fields
        pl->addWidget(g);
    };
    // Together the two calls must fill each slot below kDesignerFolders: Initial_Options() and
    // values() walk the whole array and would dereference a null pointer at a gap.
    path_group(QStringLiteral("Projekte"), 750,
               {{FolderProjects, "RVP-Projekte :", 751}, {FolderReferences, "KVL-Studio Projekte (Ref.) :", 752}});
    path_group(QStringLiteral("Grafiken"), 755,
               {{FolderPictures, "Grafik-Bibliothek :", 753}, {FolderPicturesTemp, "temporärer Grafikpfad :", 754}});
    pl->addStretch();
    tabs_->addTab(folders, QStringLiteral("Programm-Pfade"));
    texts_.remember_tab(tabs_, 2, 51);
}

void Design_Progr_Optionen::Initial_Options()
{
    // The qualification is needed: the method of the same name hides the free function that reads
    // the state.
    const DesignerOptionFields f = kvl::Initial_Options(ctx_.st);
    // setChecked() does not emit clicked(), so loading the box does not write the flag back into
    // the state.
    terminal_->setChecked(f.terminal_on_top);
    dev_nr_->setText(f.dev_nr);
    dev_ip_->setText(f.dev_ip);
    server_ip_->setText(f.server_ip);
    server_port_->setText(f.server_port);
    pixel_shift_->setText(f.pixel_shift);
    for (int i = 0; i < 4; ++i)
        resolution_[size_t(i)]->setText(f.page[size_t(i)]);
    page_colour_->set_colour(f.page_colour);
    id_tooltips_->setChecked(f.id_tooltips);
    tooltip_buttons_->setChecked(f.tooltip_buttons);
    tooltip_sliders_->setChecked(f.tooltip_sliders);
    for (int i = 0; i < kDesignerFolders; ++i)
        paths_[size_t(i)]->setText(f.folders[size_t(i)]);
}

// Counterpart of Initial_Options(), field by field. A new option has to be added to both,
// otherwise OK would save a value that never came from its control. Texts are passed on as typed,
// without conversion here.
DesignerOptionFields Design_Progr_Optionen::values() const
{
    DesignerOptionFields f;
    f.terminal_on_top = terminal_->isChecked();
    f.dev_nr = dev_nr_->text();
    f.dev_ip = dev_ip_->text();
    f.server_ip = server_ip_->text();
    f.server_port = server_port_->text();
    f.pixel_shift = pixel_shift_->text();
    for (int i = 0; i < 4; ++i)
        f.page[size_t(i)] = resolution_[size_t(i)]->text();
    f.page_colour = page_colour_->colour();
    f.id_tooltips = id_tooltips_->isChecked();
    f.tooltip_buttons = tooltip_buttons_->isChecked();
    f.tooltip_sliders = tooltip_sliders_->isChecked();
    for (int i = 0; i < kDesignerFolders; ++i)
        f.folders[size_t(i)] = paths_[size_t(i)]->text();
    return f;
}

void Design_Progr_Optionen::choose_folder(int i)
{
    // Preselected is the folder in force, not the edited text.
    const QString chosen = Ordner_auswaehlen(QStringLiteral("?"), designer_folder(std::as_const(ctx_.st), i), this);
    // An empty result leaves the field as it was. A chosen folder goes into the line edit first
    // and reaches the options with OK.
    if (!chosen.isEmpty())
        paths_[size_t(i)]->setText(chosen);
}

void Design_Progr_Optionen::ok_clicked()
{
    const QStringList failed = Save_Options(ctx_.st, values());
    // The returned list names what could not be written and is joined into a single message. arg()
    // with two strings fills both markers in one pass, so a "%2" inside the settings path would
    // not be replaced.
    if (!failed.isEmpty())
        PromptService::message(this,
                               QStringLiteral("Die Programm-Optionen wurden nicht vollständig gespeichert.\n"
                                              "%1 ließ sich nicht schreiben (%2);\ndie Werte gelten bis zum Programmende.")
                                   .arg(QDir::toNativeSeparators(ctx_.st.INI_Datei), failed.join(QStringLiteral(", "))),
                               windowTitle().trimmed(), QMessageBox::Warning);
    // Closes after a failed write too, since the message has told the user that the values hold
    // until the program ends.
    accept();
}

void Design_Progr_Optionen::keyPressEvent(QKeyEvent* e)
{
    // Without a help callback F1 goes to QDialog like other keys; passing them on keeps Escape and
    // Enter working.
    if (e->key() == Qt::Key_F1 && ctx_.show_help) {
        ctx_.show_help(QString::number(help_context_));
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kvl
