/*
 * Builds the modal dialogs that ask for the data of a new project, page, button or slider;
 * creating the item itself is left to the caller. A common base supplies the name field, the two
 * buttons, the focus on showing and the clearing of the name on cancel. The derived constructors
 * add their own fields, register captions by number with texts_, link the fields for Enter and
 * finish with Sprachtexte_setzen and place, an order that matters because the links need existing
 * widgets and place measures the finished contents. The answers stay in the widgets, so the caller
 * reads them through name, input or the popup methods while the dialog object still exists.
 */
#include "designer/core/ui/new_item_dialogs.h"

#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/program_info.h"
#include "common/vb_number.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// A label that takes language text n with the design text's ending (" :", "-") kept.
QLabel* affixed_label(TextRegistry& texts, const QString& german, int n, QWidget* parent,
                      const QString& before = {}, const QString& after = {})
{
    // The text given here is shown whole, so it must already carry its ending; before and after
    // are added only to the language text. With after " :", a language text "Name" becomes "Name
    // :". The callback keeps a plain pointer to the label, so the label has to exist whenever the
    // registry applies its texts.
    auto* l = new QLabel(german, parent);
    texts.remember_custom(n, [l, before, after](const QString& t) { l->setText(before + t + after); });
    return l;
}

// Digits only; above max and below min (or empty) become the given texts at once.
void digit_rule(QLineEdit* e, qint64 max, const QString& above, qint64 min, const QString& below)
{
    FieldRule r;
    r.keep = kDigits;
    r.max = max;
    r.above_max_text = above;
    r.min = min;
    r.below_min_text = below;
    install_filter(e, r);
}

QPixmap slider_symbol(bool vertical)
{
    // The horizontal symbol is the vertical one with its axes swapped. The pen adds one pixel to
    // the drawn size: the vertical track of 6 x 67 at (9, 2) covers x 9 to 15 and y 2 to 69, which
    // still fits the 24 x 72 picture.
    QPixmap pm(vertical ? 24 : 72, vertical ? 72 : 24);
    // A new pixmap has undefined contents, so it is cleared before the first stroke; transparent
    // lets the dialog colour show around the symbol.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(QColor(0xA0, 0xA0, 0xA0));
    if (vertical) {
        p.drawRect(9, 2, 6, 67);
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(2, 40, 19, 10);
    } else {
        p.drawRect(2, 9, 67, 6);
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(20, 2, 10, 19);
    }
    return pm;
}

} // namespace

// The two style previews: a borderless panel or a window with a caption.
QPixmap display_style_picture(bool touch)
{
    QPixmap pm(96, 72);
    pm.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&pm);
    p.setPen(Qt::black);
    if (touch) {
        p.fillRect(QRect(8, 8, 80, 56), QColor(40, 40, 40));
        p.fillRect(QRect(14, 14, 68, 44), QColor(90, 140, 210));
        p.fillRect(QRect(22, 22, 22, 12), QColor(230, 230, 230));
        p.fillRect(QRect(52, 22, 22, 12), QColor(230, 230, 230));
    } else {
        p.fillRect(QRect(8, 8, 80, 56), Qt::white);
        // One less in width and height than the fill above, because the outline adds a pixel: 79 x
        // 55 drawn covers the same 80 x 56 area.
        p.drawRect(QRect(8, 8, 79, 55));
        // Starts one pixel inside the outline and spans x 9 to 86, so the black frame at x 8 and
        // 87 stays visible beside the caption bar.
        p.fillRect(QRect(9, 9, 78, 10), QColor(0, 0, 128));
        p.fillRect(QRect(20, 28, 22, 12), QColor(0xD0, 0xD0, 0xD0));
        p.fillRect(QRect(52, 28, 22, 12), QColor(0xD0, 0xD0, 0xD0));
    }
    return pm;
}

// ---- common ----

NewItemDialog::NewItemDialog(const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    // Neither the name field nor the buttons exist yet; derived constructors add them with
    // make_name and make_buttons. Methods of this base therefore test name_ before using it.
    setWindowTitle(caption);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
}

QString NewItemDialog::name() const
{
    // Returned as typed, blanks included; Design_New_Project::input trims its own copy.
    return name_ ? name_->text() : QString();
}

QLineEdit* NewItemDialog::make_name(const QString& label_text, int text_no, QLayout* into)
{
    auto* row = new QHBoxLayout;
    row->addWidget(affixed_label(texts_, label_text, text_no, this, {}, QStringLiteral(" :")));
    name_ = text_field(this, 60, 3500);
    row->addWidget(name_, 1);
    // The row is added only to a box layout, so callers pass a QBoxLayout; the project dialog
    // nests a separate QVBoxLayout for this purpose.
    if (auto* box = qobject_cast<QBoxLayout*>(into))
        box->addLayout(row);
    return name_;
}

void NewItemDialog::make_buttons(const QString& ok_text, int ok_text_no, QLayout* into)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    ok_ = new QPushButton(ok_text, this);
    // Inside a QDialog a push button is auto-default, and Enter in a line edit would press it.
    // Switching that off on both buttons leaves Enter free for enter_moves_focus.
    ok_->setAutoDefault(false);
    texts_.remember(ok_, ok_text_no);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setAutoDefault(false);
    texts_.remember(cancel_, 61);
    row->addWidget(ok_);
    row->addWidget(cancel_);
    if (auto* box = qobject_cast<QBoxLayout*>(into))
        box->addLayout(row);
    // Accepting does not look at the name, so a caller has to handle an empty one after OK as well
    // as after cancel.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    // reject is virtual, so the click arrives in NewItemDialog::reject, which clears the name
    // first.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void NewItemDialog::place()
{
    // The size has to be final before centring. This is why the constructors call place last, when
    // the fields exist and the captions are set.
    adjustSize();
    centre_on_screen(this, 600);
}

void NewItemDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (name_) {
        // Runs at every showing, so typing at once replaces a name left over from an earlier use
        // of the same dialog.
        name_->setFocus();
        name_->selectAll();
    }
}

void NewItemDialog::reject()
{
    // "Abbrechen" and the close box: the caller finds the name empty.
    if (name_)
        name_->clear();
    // Ends the dialog, so the name is cleared beforehand. Escape takes this path too, as QDialog
    // turns it into reject.
    QDialog::reject();
}

// ---- new project ----

Design_New_Project::Design_New_Project(const Designer_Optionen& defaults, QWidget* parent)
    : NewItemDialog(QStringLiteral("Neues Ravipad-Projekt erstellen"), parent), defaults_(defaults)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Replaces the lighter grey that the base constructor has just set; the panel's address field
    // uses the same #C0C0C0 in its style sheet.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    texts_.remember_title(this, 833);

    auto* outer = new QVBoxLayout(this);
    auto* name_row = new QVBoxLayout;
    outer->addLayout(name_row);
    make_name(QStringLiteral("Ravipad Projekt-Name :"), 834, name_row);

    build_device_fields(outer);

    build_display_options(outer);

    make_buttons(QStringLiteral("Projekt erstellen"), 60, outer);
    // Ties the dialog to the layout's size hint: it cannot be resized by hand, but follows when
    // longer captions need more room.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves through the fields.
    enter_moves_focus(name_, dev_nr_);
    // Enter goes from the panel's address straight to the page width and passes over server
    // address and port. Those two are reached by Tab or mouse, and Enter in either of them joins
    // the chain at the width.
    enter_moves_focus(dev_nr_, own_ip_);
    enter_moves_focus(own_ip_, resolution_[0]);
    enter_moves_focus(server_ip_, resolution_[0]);
    enter_moves_focus(server_port_, resolution_[0]);
    enter_moves_focus(resolution_[0], resolution_[1]);
    enter_moves_focus(resolution_[1], resolution_[2]);
    enter_moves_focus(resolution_[2], resolution_[3]);
    enter_moves_focus(resolution_[3], ok_);
    Sprachtexte_setzen();
    place();
}

// Device number, addresses, page resolution and position.
void Design_New_Project::build_device_fields(QVBoxLayout* outer)
{
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    QFont bold = font();
    bold.setBold(true);

    grid->addWidget(affixed_label(texts_, QStringLiteral("Geräte-Nr"), 160, this, {}, QStringLiteral(" :")), 0, 0);
    dev_nr_ = text_field(this, 5, 800);
    dev_nr_->setText(QStringLiteral("128"));
    dev_nr_->setFont(bold);
    dev_nr_->setStyleSheet(QStringLiteral("color: red;"));
    // 40000 becomes 32000, while 0 or an empty field becomes 128. The upper limit also keeps the
    // number within the qint16 (at most 32767) that input() converts it to.
    digit_rule(dev_nr_, 32000, QStringLiteral("32000"), 1, QStringLiteral("128"));
    grid->addWidget(dev_nr_, 0, 1);

    auto* own_label = texts_.label(QStringLiteral("IP-Adresse :"), 87, this);
    grid->addWidget(own_label, 0, 2);
    own_ip_ = text_field(this, 15, 1800);
    own_ip_->setFrame(false);
    // Without a frame and in the dialog's own grey, the field looks like plain text although it
    // can be edited.
    own_ip_->setStyleSheet(QStringLiteral("background: #C0C0C0;"));
    filter_ip_address(own_ip_);
    grid->addWidget(own_ip_, 0, 3);

    grid->addWidget(affixed_label(texts_, QStringLiteral("Server-IP"), 737, this, {}, QStringLiteral(" :")), 1, 0);
    server_ip_ = text_field(this, 15, 1800);
    server_ip_->setText(QStringLiteral("192.168.1.1"));
    server_ip_->setFont(bold);
    filter_ip_address(server_ip_);
    grid->addWidget(server_ip_, 1, 1);
    grid->addWidget(affixed_label(texts_, QStringLiteral("Server-Port"), 738, this, {}, QStringLiteral(" :")), 1, 2);
    server_port_ = text_field(this, 5, 800);
    server_port_->setText(QStringLiteral("8010"));
    server_port_->setFont(bold);
    // Unlike the device number, a port that is too large falls back to the default instead of the
    // limit: 40000 becomes 8010. The limit keeps the value within qint16 for input().
    digit_rule(server_port_, 32000, QStringLiteral("8010"), 1, QStringLiteral("8010"));
    grid->addWidget(server_port_, 1, 3);

    // The index order is width, height, left, top. fill_from_options, input() and the Enter chain
    // rely on it.
    const char* design_values[4] = {"800", "600", "0", "0"};
    for (int i = 0; i < 4; ++i) {
        resolution_[size_t(i)] = text_field(this, 4, 700);
        resolution_[size_t(i)]->setText(QLatin1String(design_values[i]));
        digit_rule(resolution_[size_t(i)], -1, {}, -1, {});
    }
    auto* res_row = new QHBoxLayout;
    res_row->addWidget(resolution_[0]);
    res_row->addWidget(new QLabel(QStringLiteral("x"), this));
    res_row->addWidget(resolution_[1]);
    auto* pixel = texts_.label(QStringLiteral("Pixel"), 741, this);
    res_row->addWidget(pixel);
    res_row->addStretch(1);
    grid->addWidget(affixed_label(texts_, QStringLiteral("Vorgabe Seiten-Auflösung :"), 740, this, {},
                                  QStringLiteral(" :")),
                    2, 0);
    grid->addLayout(res_row, 2, 1, 1, 3);

    auto* pos_row = new QHBoxLayout;
    pos_row->addWidget(affixed_label(texts_, QStringLiteral("Horizontal-"), 749, this, {}, QStringLiteral("-")));
    pos_row->addWidget(resolution_[2]);
    auto* vert = texts_.label(QStringLiteral("Vertikal-Pixel"), 743, this);
    pos_row->addWidget(vert);
    pos_row->addWidget(resolution_[3]);
    pos_row->addStretch(1);
    // The hyphens tie this caption to the two field labels of the row. A language text "Position"
    // is shown as "-Position :", so the registered text must come without hyphen and colon.
    grid->addWidget(
        affixed_label(texts_, QStringLiteral("-Position :"), 742, this, QStringLiteral("-"), QStringLiteral(" :")), 3,
        0);
    grid->addLayout(pos_row, 3, 1, 1, 3);
}

// Display style and mouse pointer.
void Design_New_Project::build_display_options(QVBoxLayout* outer)
{
    auto* options = new QGridLayout;
    outer->addLayout(options);
    options->addWidget(affixed_label(texts_, QStringLiteral("Darstellungs-Stil :"), 835, this, {}, QStringLiteral(" :")),
                       0, 0);
    // Index 1 is the touch panel and index 0 the window style, although the touch panel stands
    // first in the grid; input() reads index 1.
    style_[1] = new QRadioButton(QStringLiteral("Touchpanel"), this);
    style_[0] = new QRadioButton(QStringLiteral("Windows"), this);
    texts_.remember(style_[1], 770);
    texts_.remember(style_[0], 769);
    // Radio buttons with the same parent exclude one another by default. Without a group for each
    // pair, choosing a mouse pointer setting would clear the display style.
    auto* style_group = new QButtonGroup(this);
    style_group->addButton(style_[1]);
    style_group->addButton(style_[0]);
    style_[1]->setChecked(true);
    options->addWidget(style_[1], 0, 1);
    options->addWidget(style_[0], 1, 1);
    auto* mouse_label = texts_.label(QStringLiteral("Mauszeiger :"), 771, this);
    options->addWidget(mouse_label, 2, 0);
    mouse_[0] = new QRadioButton(QStringLiteral("unsichtbar"), this);
    mouse_[1] = new QRadioButton(QStringLiteral("sichtbar"), this);
    texts_.remember(mouse_[0], 772);
    texts_.remember(mouse_[1], 773);
    auto* mouse_group = new QButtonGroup(this);
    mouse_group->addButton(mouse_[0]);
    mouse_group->addButton(mouse_[1]);
    mouse_[0]->setChecked(true);
    options->addWidget(mouse_[0], 2, 1);
    options->addWidget(mouse_[1], 3, 1);
    style_select_ = new QLabel(this);
    // Has to match the button checked above, since setChecked does not update the preview.
    style_select_->setPixmap(display_style_picture(true));
    options->addWidget(style_select_, 0, 2, 4, 1, Qt::AlignRight);
    // clicked reports user action only. Code that changes the style with setChecked must call
    // show_style itself.
    connect(style_[1], &QRadioButton::clicked, this, [this] { show_style(true); });
    connect(style_[0], &QRadioButton::clicked, this, [this] { show_style(false); });
}

void Design_New_Project::show_style(bool touch)
{
    style_select_->setPixmap(display_style_picture(touch));
}

// Overwrites the design values set in the constructor. A stored device number of 0, for example,
// is put in as "0" and its rule turns it into 128. Name, display style and mouse pointer are not
// touched.
void Design_New_Project::fill_from_options()
{
    // Filling the fields runs their rules on the new texts.
    dev_nr_->setText(QString::number(defaults_.ED_DEV_Nr));
    own_ip_->setText(trim_blanks(defaults_.ED_DEV_IP));
    server_ip_->setText(trim_blanks(defaults_.ED_SERV_IP));
    server_port_->setText(trim_blanks(defaults_.ED_SERV_PORT));
    resolution_[0]->setText(QString::number(defaults_.ED_PageWidth));
    resolution_[1]->setText(QString::number(defaults_.ED_PageHeight));
    resolution_[2]->setText(QString::number(defaults_.ED_PageLeft));
    resolution_[3]->setText(QString::number(defaults_.ED_PageTop));
    // A stored address that fails the check is shown as an empty field, so the user starts afresh
    // instead of correcting a broken text.
    for (QLineEdit* ip : {own_ip_, server_ip_}) {
        if (!ip_address_text_ok(ip->text()))
            ip->clear();
    }
}

void Design_New_Project::showEvent(QShowEvent* e)
{
    // The fields are filled again at each showing, so entries from an earlier use give way to the
    // options. The base then puts the focus on the name.
    fill_from_options();
    NewItemDialog::showEvent(e);
}

NewProjectInput Design_New_Project::input() const
{
    // Reads the widgets alone, not defaults_. After a cancel only the name is empty; the other
    // values still hold what was entered.
    NewProjectInput in;
    in.name = trim_blanks(name_->text());
    in.dev_nr = qint16(leading_number(dev_nr_->text()));
    in.panel_ip = trim_blanks(own_ip_->text());
    in.server_ip = server_ip_->text();
    in.server_port = qint16(leading_number(server_port_->text()));
    in.touch_style = style_[1]->isChecked();
    in.mouse_visible = mouse_[1]->isChecked();
    in.page_width = float(leading_number(resolution_[0]->text()));
    in.page_height = float(leading_number(resolution_[1]->text()));
    in.page_left = float(leading_number(resolution_[2]->text()));
    in.page_top = float(leading_number(resolution_[3]->text()));
    return in;
}

// ---- new page ----

Design_New_Page::Design_New_Page(QWidget* parent)
    : NewItemDialog(QStringLiteral("Neue Seite erstellen"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    texts_.remember_title(this, 758);
    auto* outer = new QVBoxLayout(this);
    make_name(QStringLiteral("Name :"), 161, outer);
    style_[0] = new QRadioButton(QStringLiteral("Standard-Seite"), this);
    style_[1] = new QRadioButton(QStringLiteral("Popup-Seite"), this);
    texts_.remember(style_[0], 759);
    texts_.remember(style_[1], 760);
    auto* group = new QButtonGroup(this);
    group->addButton(style_[0]);
    group->addButton(style_[1]);
    style_[0]->setChecked(true);
    outer->addWidget(style_[0]);
    outer->addWidget(style_[1]);
    auto* row = new QHBoxLayout;
    row->addWidget(affixed_label(texts_, QStringLiteral("Seiten-Auflösung :"), 761, this, {}, QStringLiteral(" :")));
    for (int i = 0; i < 2; ++i) {
        resolution_[size_t(i)] = text_field(this, 4, 700);
        resolution_[size_t(i)]->setText(QStringLiteral("200"));
        // Fits the standard page checked above. The signal is connected further down, after that
        // setChecked, so style_chosen does not run during construction and the state is set by
        // hand.
        resolution_[size_t(i)]->setEnabled(false);
        digit_rule(resolution_[size_t(i)], -1, {}, -1, {});
    }
    row->addWidget(resolution_[0]);
    row->addWidget(new QLabel(QStringLiteral("x"), this));
    row->addWidget(resolution_[1]);
    auto* pixel = new QLabel(QStringLiteral("Pixel"), this);
    texts_.remember(pixel, 741);
    row->addWidget(pixel);
    row->addStretch(1);
    outer->addLayout(row);
    make_buttons(QStringLiteral("Seite erstellen"), 762, outer);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // One connection is enough: the two buttons exclude each other, so a change in either
    // direction toggles the first one.
    connect(style_[0], &QRadioButton::toggled, this, [this] { style_chosen(); });
    // Enter in the name leads directly to the OK button, also for a popup page; the size fields
    // have their own short chain to it.
    enter_moves_focus(name_, ok_);
    enter_moves_focus(resolution_[0], resolution_[1]);
    enter_moves_focus(resolution_[1], ok_);
    Sprachtexte_setzen();
    place();
}

void Design_New_Page::style_chosen()
{
    // Fields and help_context_ change together, so the help number always belongs to the style
    // chosen last. Disabled fields keep their text, and switching back to popup brings the earlier
    // size up again.
    const bool is_popup = style_[1]->isChecked();
    resolution_[0]->setEnabled(is_popup);
    resolution_[1]->setEnabled(is_popup);
    help_context_ = is_popup ? 17 : 15;
}

bool Design_New_Page::popup() const
{
    return style_[1]->isChecked();
}

int Design_New_Page::popup_width() const
{
    // Gives a number for a standard page too, 200 if the field was not changed, so ask popup()
    // before using the size.
    return int(leading_number(resolution_[0]->text()));
}

int Design_New_Page::popup_height() const
{
    return int(leading_number(resolution_[1]->text()));
}

// ---- new button and slider ----

Design_New_Button::Design_New_Button(QWidget* parent)
    : NewItemDialog(QStringLiteral("Neue Taste erstellen"), parent)
{
    // Needs nothing beyond the base's name and buttons, and Enter in the name moves straight on to
    // OK.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    texts_.remember_title(this, 756);
    auto* outer = new QVBoxLayout(this);
    make_name(QStringLiteral("Name :"), 161, outer);
    make_buttons(QStringLiteral("Taste erstellen"), 757, outer);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    enter_moves_focus(name_, ok_);
    Sprachtexte_setzen();
    place();
}

Design_New_Leveler::Design_New_Leveler(QWidget* parent)
    : NewItemDialog(QStringLiteral("Neuen Regler erstellen"), parent)
{
    texts_.remember_title(this, 787);
    auto* outer = new QVBoxLayout(this);
    auto* symbols = new QHBoxLayout;
    horz_ = new QLabel(this);
    horz_->setPixmap(slider_symbol(false));
    vert_ = new QLabel(this);
    vert_->setPixmap(slider_symbol(true));
    // Both symbols start hidden, and a layout gives hidden widgets no room. The caller picks one
    // with show_orientation before showing the dialog.
    horz_->hide();
    vert_->hide();
    symbols->addWidget(horz_);
    symbols->addWidget(vert_);
    symbols->addStretch(1);
    outer->addLayout(symbols);
    make_name(QStringLiteral("Name :"), 161, outer);
    // This dialog has no fixed size constraint; when it is enlarged, the stretch takes up the
    // extra height and keeps the buttons at the bottom.
    outer->addStretch(1);
    make_buttons(QStringLiteral("Regler erstellen"), 786, outer);
    enter_moves_focus(name_, ok_);
    Sprachtexte_setzen();
    place();
}

void Design_New_Leveler::show_orientation(bool vertical)
{
    // Exactly one symbol is switched on by each call. Before the dialog is shown this only marks
    // the label, which then appears together with the dialog.
    horz_->setVisible(!vertical);
    vert_->setVisible(vertical);
}

} // namespace kvl
