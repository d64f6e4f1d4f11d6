/*
 * Shows the project record held in PandrelState as a form and, on Ok, copies the edited form back
 * to that record and to the project file. The constructor builds the widgets, applies their texts
 * and lets load() fill them. ProjectFields carries the values both ways: project_fields() produces
 * it for load(), and ok_clicked() gathers a new one for take_project_fields(). In between, the
 * edits live only in the widgets, apart from what the command designer, opened by its button or
 * F10, does by itself. The index order of the radio button and size arrays is shared by building,
 * loading and saving, so it has to change in all three together.
 */
#include "designer/properties/ui/project_properties_dialog.h"

#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/new_item_dialogs.h"
#include "designer/properties/project_properties.h"
#include "designer/properties/ui/command_designer_call.h"
#include "designer/properties/ui/property_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvl {

// The order matters: texts_.apply() needs the title and widgets registered first, and load()
// writes through pointers that build() sets. The context is kept as a reference, so it has to
// outlive the dialog.
Design_Projekt_Eigenschaften::Design_Projekt_Eigenschaften(PropertyContext& context, QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      ctx_(context)
{
    setWindowTitle(QStringLiteral(" Projekt-Eigenschaften"));
    texts_.remember_title(this, 763);
    build();
    place_property_dialog(this);
    Sprachtexte_setzen();
    load();
}

void Design_Projekt_Eigenschaften::build()
{
    auto* outer = new QVBoxLayout(this);

    build_project_fields(outer);

    build_page_defaults(outer);

    // Ok has to exist before the focus chain and the connections below, which use ok_.
    std::tie(ok_, cancel_) = add_closing_buttons(texts_, outer, QStringLiteral("ok"), this);
    // The dialog keeps to the size its layout asks for, so the user can't resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Push buttons in a QDialog are auto-default; left so, Enter in a text field could click this
    // one and open the designer.
    designer_button_->setAutoDefault(false);

    // Each pair names a field and the one that follows it. Both buttons of a radio pair have the
    // same successor, so a pair counts as one stop whichever button is checked. The start command
    // leads to style_[1] because that button stands on top.
    enter_moves_focus(name_, dev_nr_);
    enter_moves_focus(dev_nr_, own_ip_);
    enter_moves_focus(own_ip_, server_ip_);
    enter_moves_focus(server_ip_, server_port_);
    enter_moves_focus(server_port_, start_page_);
    enter_moves_focus(start_page_, start_command_);
    enter_moves_focus(start_command_, style_[1]);
    enter_moves_focus(style_[0], resolution_[0]);
    enter_moves_focus(style_[1], resolution_[0]);
    enter_moves_focus(resolution_[0], resolution_[1]);
    enter_moves_focus(resolution_[1], resolution_[2]);
    enter_moves_focus(resolution_[2], resolution_[3]);
    enter_moves_focus(resolution_[3], mouse_[0]);
    enter_moves_focus(mouse_[0], ok_);
    enter_moves_focus(mouse_[1], ok_);

    // Changing the style toggles both buttons, one off and one on; testing `on` lets just the
    // newly checked one set the picture. These connections precede load(), whose setChecked()
    // thereby shows the first picture.
    connect(style_[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            style_picture_->setPixmap(display_style_picture(false));
    });
    connect(style_[1], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            style_picture_->setPixmap(display_style_picture(true));
    });
    connect(designer_button_, &QPushButton::clicked, this, &Design_Projekt_Eigenschaften::open_command_designer);
    connect(ok_, &QPushButton::clicked, this, &Design_Projekt_Eigenschaften::ok_clicked);
}

// Name, addresses, start page, start function and start command.
void Design_Projekt_Eigenschaften::build_project_fields(QVBoxLayout* outer)
{
    // Four columns, label and field twice; a wide field spans columns 1 to 3.
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    grid->addWidget(numbered_label(texts_, QStringLiteral("Name :"), 161, this, {}, QStringLiteral(" :")), 0, 0);
    name_ = text_field(this, 60, 4200);
    grid->addWidget(name_, 0, 1, 1, 3);

    grid->addWidget(numbered_label(texts_, QStringLiteral("Geräte-Nr :"), 160, this, {}, QStringLiteral(" :")), 1, 0);
    dev_nr_ = device_number_field(this);
    grid->addWidget(dev_nr_, 1, 1);
    grid->addWidget(numbered_label(texts_, QStringLiteral("IP-Adresse :"), 87, this), 1, 2);
    own_ip_ = text_field(this, 15, 1800);
    filter_ip_backspacing(own_ip_);
    grid->addWidget(own_ip_, 1, 3);

    grid->addWidget(numbered_label(texts_, QStringLiteral("Server-IP :"), 737, this, {}, QStringLiteral(" :")), 2, 0);
    server_ip_ = text_field(this, 15, 1800);
    filter_ip_backspacing(server_ip_);
    grid->addWidget(server_ip_, 2, 1);
    grid->addWidget(numbered_label(texts_, QStringLiteral("Server-Port :"), 738, this, {}, QStringLiteral(" :")), 2, 2);
    server_port_ = server_port_field(this);
    grid->addWidget(server_port_, 2, 3);

    grid->addWidget(numbered_label(texts_, QStringLiteral("Startseite :"), 765, this, {}, QStringLiteral(" :")), 3, 0);
    start_page_ = new QComboBox(this);
    start_page_->setMinimumWidth(twips_to_pixels(3000));
    grid->addWidget(start_page_, 3, 1, 1, 3);
    grid->addWidget(numbered_label(texts_, QStringLiteral("Startfunktion :"), 764, this, {}, QStringLiteral(" :")), 4, 0);
    reset_all_ = texts_.check_box(QStringLiteral("alle Bedienelemente zurücksetzen"), 767, this);
    grid->addWidget(reset_all_, 4, 1, 1, 3);
    grid->addWidget(numbered_label(texts_, QStringLiteral("Start-Kommando :"), 766, this, {}, QStringLiteral(" :")), 5, 0);
    start_command_ = text_field(this, 100, 4200);
    // Lets eventFilter() see the field lose the focus.
    start_command_->installEventFilter(this);
    grid->addWidget(start_command_, 5, 1, 1, 3);
    designer_button_ = texts_.button(QStringLiteral("Protokoll-Designer Hilfe"), 150, this);
    auto* designer_row = new QHBoxLayout;
    designer_row->addStretch();
    designer_row->addWidget(designer_button_);
    grid->addLayout(designer_row, 6, 1, 1, 3);
}

// Defaults of new pages.
void Design_Projekt_Eigenschaften::build_page_defaults(QVBoxLayout* outer)
{
    auto* defaults = new QGroupBox(this);
    auto* dg = new QGridLayout(defaults);
    dg->addWidget(numbered_label(texts_, QStringLiteral("Vorgabe  Darstellungs-Stil :"), 768, defaults, {}, QStringLiteral(" :")), 0,
                  0);
    style_[0] = new QRadioButton(QStringLiteral("Windows"), defaults);
    style_[1] = new QRadioButton(QStringLiteral("Touchpanel"), defaults);
    texts_.remember(style_[0], 769);
    texts_.remember(style_[1], 770);
    // All four radio buttons share one parent, where Qt would treat them as a single exclusive
    // set. Without the two groups, choosing a mouse pointer setting would uncheck the style.
    auto* styles = new QButtonGroup(this);
    styles->addButton(style_[0]);
    styles->addButton(style_[1]);
    auto* style_column = new QVBoxLayout;
    style_column->addWidget(style_[1]);
    style_column->addWidget(style_[0]);
    dg->addLayout(style_column, 0, 1);
    style_picture_ = new QLabel(defaults);
    dg->addWidget(style_picture_, 0, 2, 2, 1);

    // The four fields are used as width, height, left and top, in this order. They start at row 2,
    // and the next row used here is 4.
    resolution_ = add_size_rows(texts_, dg, 2, QStringLiteral("Vorgabe Seiten-Auflösung"), 740, defaults);
    dg->addWidget(numbered_label(texts_, QStringLiteral("Mauszeiger :"), 771, defaults), 4, 0);
    mouse_[0] = new QRadioButton(QStringLiteral("unsichtbar"), defaults);
    mouse_[1] = new QRadioButton(QStringLiteral("sichtbar"), defaults);
    texts_.remember(mouse_[0], 772);
    texts_.remember(mouse_[1], 773);
    auto* mice = new QButtonGroup(this);
    mice->addButton(mouse_[0]);
    mice->addButton(mouse_[1]);
    auto* mouse_row = new QHBoxLayout;
    mouse_row->addWidget(mouse_[0]);
    mouse_row->addWidget(mouse_[1]);
    mouse_row->addStretch();
    dg->addLayout(mouse_row, 4, 1, 1, 2);
    outer->addWidget(defaults);
}

void Design_Projekt_Eigenschaften::load()
{
    PandrelState& st = ctx_.st;
    BusyCursor busy;
    // 2. The fields from the record in memory; filling them runs the range rules.
    const ProjectFields f = project_fields(st.PROJEKT_Daten);
    name_->setText(f.name);
    dev_nr_->setText(f.dev_nr);
    own_ip_->setText(f.panel_ip);
    server_ip_->setText(f.server_ip);
    server_port_->setText(f.server_port);
    // The flag picks the index: touch_style true checks style_[1], false style_[0]. The button
    // group clears the other one.
    style_[f.touch_style ? 1 : 0]->setChecked(true);
    mouse_[f.mouse_visible ? 1 : 0]->setChecked(true);
    // 3. The designer needs a reference project.
    designer_button_->setEnabled(!trim_blanks(st.PROJEKT_StudioRef).isEmpty());
    // 4. Standard pages that are not deleted, in file order.
    pages_ = page_entries(st.Dateien, QStringLiteral("PA"));
    start_page_->clear();
    for (const PageEntry& e : pages_)
        start_page_->addItem(e.name, e.id);
    // A combo box selects its first entry by itself when filled, so "no start page" has to be set
    // as -1. findData() also gives -1 for an ID not in the list: with pages 3 and 7, start page 7
    // selects index 1, and 5 selects nothing.
    start_page_->setCurrentIndex(f.start_page ? start_page_->findData(*f.start_page) : -1);
    // 5.
    resolution_[0]->setText(f.width);
    resolution_[1]->setText(f.height);
    resolution_[2]->setText(f.left);
    resolution_[3]->setText(f.top);
    start_command_->setText(f.start_command);
    reset_all_->setChecked(f.reset_all);
}

void Design_Projekt_Eigenschaften::put_start_page_first()
{
    // showEvent() reads this flag, so the call has to come before the dialog is shown.
    start_page_first_ = true;
    // Taken out of its place and put in front of the name field.
    if (QWidget* before = name_->previousInFocusChain(); before && before != start_page_)
        QWidget::setTabOrder(before, start_page_);
    // With the step above, the Tab order becomes before, start page, name. The pairs given to
    // enter_moves_focus() stay as build() set them.
    QWidget::setTabOrder(start_page_, name_);
}

void Design_Projekt_Eigenschaften::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    (start_page_first_ ? static_cast<QWidget*>(start_page_) : static_cast<QWidget*>(name_))->setFocus();
}

void Design_Projekt_Eigenschaften::open_command_designer()
{
    // F10 gets here without the button, so its enabled state is tested again. The running flag
    // stops a second call while the designer is still open.
    if (designer_running_ || !designer_button_->isEnabled())
        return;
    designer_running_ = true;
    PandrelState& st = ctx_.st;
    // The device number stored in the project, not the edited one.
    const QString line = run_command_designer(st, trim_blanks(start_command_->text()), st.PROJEKT_Daten.DevNr, this);
    if (!line.isEmpty())
        start_command_->setText(line);
    // An empty result has left the old command in place. With the focus back in the field, leaving
    // it runs the clean-up in eventFilter().
    start_command_->setFocus();
    designer_running_ = false;
}

void Design_Projekt_Eigenschaften::ok_clicked()
{
    PandrelState& st = ctx_.st;
    ProjectFields f;
    f.name = name_->text();
    f.dev_nr = dev_nr_->text();
    f.panel_ip = own_ip_->text();
    f.server_ip = server_ip_->text();
    f.server_port = server_port_->text();
    // Without a selection start_page stays unset, which load() shows as an empty list choice.
    if (start_page_->currentIndex() >= 0)
        f.start_page = start_page_->currentData().toInt();
    f.start_command = start_command_->text();
    f.reset_all = reset_all_->isChecked();
    f.touch_style = style_[1]->isChecked();
    f.width = resolution_[0]->text();
    f.height = resolution_[1]->text();
    f.left = resolution_[2]->text();
    f.top = resolution_[3]->text();
    f.mouse_visible = mouse_[1]->isChecked();
    // 2. the caption; 3. the record in memory; 4. the project file.
    const QString name = trim_blanks(f.name);
    if (ctx_.set_caption)
        ctx_.set_caption(designer_caption(name));
    take_project_fields(st.PROJEKT_Daten, f);
    // A blank name leaves PROJEKT_Name as it was, though the caption and the record have already
    // received the entered name.
    if (!name.isEmpty() && st.project_open())
        st.PROJEKT_Name = name;
    const QString file = st.project_file();
    // A failed write shows its reason in a warning; the dialog still closes as accepted, and the
    // record in memory keeps the new values.
    if (const WriteResult r = PROJEKT_Datei_schreiben(file, st.PROJEKT_Daten); !r)
        PromptService::message(this,
                               with_reason(QStringLiteral("Die Projekt-Eigenschaften konnten nicht gespeichert werden:"), r),
                               windowTitle().trimmed(), QMessageBox::Warning);
    accept();
}

void Design_Projekt_Eigenschaften::keyPressEvent(QKeyEvent* e)
{
    // F10 is used up here; other keys go on to QDialog, which handles Enter and Escape.
    if (e->key() == Qt::Key_F10) {
        open_command_designer();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Design_Projekt_Eigenschaften::eventFilter(QObject* watched, QEvent* e)
{
    // Qt also sends FocusOut when the window loses activation, so the text can be adjusted without
    // a move to another field. It is set only when it differs, since setText() moves the cursor
    // and clears the undo history. The event is passed on, so the field still handles its own loss
    // of focus.
    if (watched == start_command_ && e->type() == QEvent::FocusOut) {
        const QString left = start_command_left(start_command_->text());
        if (left != start_command_->text())
            start_command_->setText(left);
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace kvl
