/*
 * Provides three EIB dialogs: one asks for a panel and element number, one sends a test telegram,
 * and one prints the list of rows. Captions are registered with texts_ by number and filled in by
 * texts_.apply(), so anything meant to replace a registered caption has to be set after that call.
 * The test and print dialogs hold no copy of the editor's data but fetch it through a callback
 * when they need it. Printing runs from accept() of the print form into eib_print, which places
 * the rows in millimetres on a PrintCanvas.
 */
#include "studio/response_eib/ui/eib_dialogs.h"

#include "common/ui/editor_support.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/language_ui.h"
#include "common/ui/print_canvas.h"
#include "studio/link/device_link.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// With CustomizeWindowHint only the hints listed here apply, so the window asks for a title bar
// but no close button.
constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                         Qt::MSWindowsFixedSizeDialogHint;

// A small picture of a panel element: a button, or a slider.
QLabel* element_picture(bool slider, QWidget* parent)
{
    QImage img(40, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Clearing it to transparent also lets the dialog
    // background show around the shape.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (slider) {
        p.fillRect(QRectF(4, 10, 32, 4), QColor(0x60, 0x60, 0x60));
        p.setBrush(QColor(0x30, 0x60, 0xc0));
        p.drawRoundedRect(QRectF(18, 3, 8, 18), 2, 2);
    } else {
        p.setBrush(QColor(0xd0, 0xd0, 0xd0));
        p.drawRoundedRect(QRectF(4, 3, 32, 18), 4, 4);
    }
    auto* l = new QLabel(parent);
    l->setPixmap(QPixmap::fromImage(img));
    return l;
}

} // namespace

// ---------------------------------------------------------------------------------------------

EIB_SubForm_Preset::EIB_SubForm_Preset(EibPreset preset, QWidget* parent)
    : QDialog(parent, kFixedDialog)
{
    // The preset decides only the picture and the element caption; the starting values 128 and 1
    // are the same for all presets.
    setObjectName(QStringLiteral("EIB_SubForm_Preset"));
    setWindowTitle(QStringLiteral("Eingaben"));
    texts_.remember_title(this, 934);
    auto* outer = new QVBoxLayout(this);
    // Ties the window size to the layout, so it follows captions that are longer in another
    // language.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* title = new QLabel(QStringLiteral("Bedienteil und -element bestimmen."), this);
    texts_.remember(title, 936);
    outer->addWidget(title);

    auto* grid = new QGridLayout;
    auto* panel_label = new QLabel(QStringLiteral("Bedienteil-Nr. :"), this);
    // The registered text has no colon, so a callback appends it each time the text is set.
    texts_.remember_custom(703, [panel_label](const QString& t) { panel_label->setText(t + QStringLiteral(" :")); });
    element_label_ = new QLabel(QStringLiteral("Bedienelement-ID :"), this);
    texts_.remember_custom(935, [this](const QString& t) { element_label_->setText(t + QStringLiteral(" :")); });
    dev_nr_ = new QLineEdit(this);
    ctrl_id_ = new QLineEdit(this);
    for (QLineEdit* e : {dev_nr_, ctrl_id_}) {
        e->setMaxLength(5);
        e->setFixedWidth(70);
    }
    // Both fields share the digits rule. The element field works on a copy with a lower bound of 1
    // on leaving, which the panel field does not have.
    FieldRule digits;
    digits.keep = kDigits;
    install_filter(dev_nr_, digits);
    FieldRule id = digits;
    id.min_on_leave = 1;
    install_filter(ctrl_id_, id);
    grid->addWidget(panel_label, 0, 0);
    grid->addWidget(dev_nr_, 0, 1);
    grid->addWidget(element_label_, 1, 0);
    grid->addWidget(ctrl_id_, 1, 1);
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(element_picture(false, this));
    pictures->addWidget(element_picture(true, this));
    pictures->addWidget(element_picture(true, this));
    // The pictures are children of the dialog and would all appear with it, so the ones that do
    // not fit the preset are hidden explicitly. Button shows the first, any other preset the two
    // sliders.
    pictures->itemAt(0)->widget()->setVisible(preset == EibPreset::Button);
    pictures->itemAt(1)->widget()->setVisible(preset != EibPreset::Button);
    pictures->itemAt(2)->widget()->setVisible(preset != EibPreset::Button);
    grid->addLayout(pictures, 0, 2, 2, 1);
    outer->addLayout(grid);

    ok_ = plain_button(QStringLiteral("ok"), this);
    texts_.remember(ok_, 60);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
    // Enter leads from the panel number to the element ID and from there to the ok button.
    enter_moves_focus(dev_nr_, ctrl_id_);
    enter_moves_focus(ctrl_id_, ok_);
    texts_.apply();

    // Has to follow texts_.apply(), which would otherwise overwrite this more specific caption
    // with text 935.
    element_label_->setText(preset == EibPreset::Button
                                ? text(718, QStringLiteral("Tasten-ID")) + QStringLiteral(" :")
                                : text(706, QStringLiteral("Regler-ID")) + QStringLiteral(" :"));
    dev_nr_->setText(QStringLiteral("128"));
    ctrl_id_->setText(QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------

EIB_SubForm_Check::EIB_SubForm_Check(std::function<EibTelegramSource()> editor, qint16 dev, DeviceLink* link,
                                     QWidget* parent)
    : QDialog(parent, kFixedDialog), editor_(std::move(editor)), link_(link)
{
    // The editor callback must not be empty: it is called below and again in line(), and an empty
    // std::function throws when called. The link may be null.
    setObjectName(QStringLiteral("EIB_SubForm_Check"));
    setWindowTitle(QStringLiteral("Prüfe -EIB-"));
    texts_.remember_title(this, 930);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    // Creates a caption and registers it, with " =" appended on request. The inner callback
    // captures l by value because it outlives this local lambda.
    auto label = [&](const QString& caption, int n, bool suffix) {
        auto* l = new QLabel(caption, this);
        if (suffix)
            texts_.remember_custom(n, [l](const QString& t) { l->setText(t + QStringLiteral(" =")); });
        else
            texts_.remember(l, n);
        return l;
    };
    dev_ = new QLineEdit(this);
    dev_->setMaxLength(5);
    dev_->setFixedWidth(70);
    dev_->setStyleSheet(QStringLiteral("QLineEdit { background: #e0e0e0; }"));
    FieldRule digits;
    digits.keep = kDigits;
    install_filter(dev_, digits);
    address_ = new QLabel(this);
    QFont big = address_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    address_->setFont(big);
    type_ = new QLabel(this);
    value_ = new QLineEdit(this);
    value_->setFixedWidth(140);
    FieldRule value;
    value.keep = kValueChars;
    install_filter(value_, value);
    grid->addWidget(label(QStringLiteral("System-Nr.:"), 931, false), 0, 0);
    grid->addWidget(dev_, 0, 1);
    grid->addWidget(label(QStringLiteral("EIB-Adresse ="), 893, true), 1, 0);
    grid->addWidget(address_, 1, 1);
    grid->addWidget(label(QStringLiteral("EIB-Typ ="), 932, true), 2, 0);
    grid->addWidget(type_, 2, 1);
    grid->addWidget(label(QStringLiteral("Daten-Wert ="), 933, true), 3, 0);
    grid->addWidget(value_, 3, 1);
    outer->addLayout(grid);
    send_ = plain_button(QStringLiteral("Senden"), this);
    texts_.remember(send_, 191);
    cancel_ = plain_button(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    enter_moves_focus(dev_, value_);
    enter_moves_focus(value_, send_);
    texts_.apply();

    // The address and type labels are a snapshot taken at opening. Parts 1, 2 and 30 are shown as
    // 1/2/30.
    const EibTelegramSource s = editor_();
    address_->setText(trim_blanks(s.main) + QLatin1Char('/') + trim_blanks(s.middle) + QLatin1Char('/') +
                      trim_blanks(s.sub));
    type_->setText(trim_blanks(s.type_text));
    dev_->setText(QString::number(dev));
    value_->setText(QStringLiteral("0"));
}

// Asks the editor again on each call, so the telegram follows its present content even if the
// labels still show the state at opening. The address parts are passed on without the trimming
// used for display.
QByteArray EIB_SubForm_Check::line() const
{
    const EibTelegramSource s = editor_();
    return eib_test_line(dev_->text(), s.main, s.middle, s.sub, s.number, s.type_code, value_->text());
}

// Without a link nothing is sent and no message appears. The dialog stays open either way, so
// another value can be sent.
void EIB_SubForm_Check::send()
{
    if (link_)
        link_->put_line(line());
}

// ---------------------------------------------------------------------------------------------
// Print-out.

QImage eib_logo()
{
    // The 2:1 shape matches the 30 by 15 mm area used in eib_print, so the logo is not distorted.
    // The format has no transparency, hence the white fill around the rounded corners.
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(0xff, 0xff, 0xff));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x00, 0x66, 0x33));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 112, 52), 8, 8);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the lettering in proportion to the image whatever the screen
    // resolution.
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 4, 112, 52), Qt::AlignCenter, QStringLiteral("EIB"));
    return img;
}

// Prints the heading block, the column titles and then one block per used row. Returns false when
// the canvas cannot begin, otherwise the result of end_doc().
bool eib_print(const Druck_Einstellungen& settings, const EibPrintData& data, QWidget* parent)
{
    PrintCanvas c(settings, parent);
    if (!c.begin())
        return false;
    const QString family = PrintCanvas::kDefaultFamily;
    const QString name = trim_blanks(data.header.name);
    const QString revision_line = data.header.revision + QStringLiteral("            (");

    c.set_font(family, 8);
    c.print_line();
    c.set_font(family, 18, true);
    if (!c.is_monochrome())
        c.picture(eib_logo(), 150, 1, 30, 15);
    c.print_line(QStringLiteral("Kavelo EIB"));
    c.set_font(family, 12, true);
    c.print_line();
    c.print_line(name);
    c.print_line(revision_line + text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') + QString::number(c.page()) +
                 QLatin1Char(')'));
    c.set_font(family, 8);
    c.print_line();
    c.print_line(QStringLiteral("Infotext:"));
    // Works on a copy, as data is const, and reduces CR LF to LF so that no carriage return
    // reaches the canvas.
    c.print_line(QString(data.header.info).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    c.print_line();

    // One y serves all column titles, which text_at places side by side; the rule follows 5 mm
    // below.
    double y = c.y_mm();
    c.set_font(family, 12, true);
    c.text_at(0, y, text(342, QStringLiteral("Nr :")));
    c.text_at(10, y, text(329, QStringLiteral("Funktions-Name :")));
    c.text_at(65, y, text(893, QStringLiteral("EIB-Adresse")) + QLatin1Char('/') + text(932, QStringLiteral("EIB-Typ")));
    c.text_at(150, y, QStringLiteral("-Trigger"));
    c.text_at(170, y, QStringLiteral("-Start-Poll"));
    y += 5;
    c.line(0, y, 190, y);
    // Heading for pages after the first, shorter than the block printed above. The callback refers
    // to local variables of this function, so it must not be called after the return.
    c.set_page_header([&](PrintCanvas& p) {
        p.set_font(family, 12, true);
        p.print_line(name);
        p.print_line(revision_line + QStringLiteral("Seite ") + QString::number(p.page()) + QLatin1Char(')'));
    });

    int i = 0;
    for (const EibRow& row : data.rows) {
        // Unused rows are skipped before counting, so the printed numbers have no gaps: if only
        // the first and third rows are used, they appear as 1 and 2.
        if (!row.used())
            continue;
        ++i;
        if (i == 1) {
            // The first row is placed relative to the rule under the titles, because drawing at
            // fixed positions is no guide to where the print cursor stands.
            y += 2;
        } else {
            // Later rows start 1 mm below the cursor, which the print_line at the end of the
            // previous row has moved on.
            y = c.y_mm() + 1;
            // On a new page the row starts at 15 mm, leaving room for the page heading.
            if (c.break_page_if_due(y))
                y = 15;
        }
        c.set_font(family, 10, true);
        c.text_at(0, y, QString::number(i));
        c.set_font(family, 10);
        c.text_at(10, y, trim_blanks(row[1]));
        c.set_font(family, 8, true);
        c.text_at(65, y, trim_blanks(row[2]));
        // An empty or non-numeric text converts to 0, so such a row shows no trigger.
        const int trigger = trim_blanks(row[7]).toInt();
        if (trigger > 0)
            c.text_at(150, y, group_text(trigger));
        if (trim_blanks(row[6]).toInt() > 0) {
            c.set_font(family, 12, true);
            c.text_at(170, y, QStringLiteral("    <*>"));
        }
        c.set_font(QStringLiteral("MS Serif"), 6);
        c.move_to(12, y + 4);
        // Something is printed even for "~", since this line also sets the cursor from which the
        // next row takes its position.
        c.print_line(trim_blanks(row[3]) != QLatin1String("~") ? QStringLiteral("      << KVL-Command(s) >>")
                                                               : QStringLiteral(" "));
        c.set_font_family(family);
    }
    return c.end_doc();
}

// The data callback is only stored here and first called in accept(), so the print-out shows the
// rows as they are at that moment.
EIB_PrintForm::EIB_PrintForm(Druck_Einstellungen& einst, std::function<EibPrintData()> data, QWidget* parent)
    : KVL_Studio_Drucken(einst, parent), settings_(einst), data_(std::move(data))
{
    adapt();
}

// Differs from the other constructor only in handing the base a given printer list and default
// printer.
EIB_PrintForm::EIB_PrintForm(Druck_Einstellungen& einst, const QStringList& printers, const QString& default_printer,
                             std::function<EibPrintData()> data, QWidget* parent)
    : KVL_Studio_Drucken(einst, printers, default_printer, parent), settings_(einst), data_(std::move(data))
{
    adapt();
}

void EIB_PrintForm::adapt()
{
    setObjectName(QStringLiteral("EIB_PrintForm"));
    setWindowTitle(QStringLiteral("EIB-Liste drucken"));
    relabel_title(this, 918);
    // The margins start at 5 mm at every opening, whatever the settings held.
    DruckerRand_oben()->setText(QStringLiteral("5"));
    DruckerRand_links()->setText(QStringLiteral("5"));
    // Centres the form on the editor window and puts it a third of the way down. With the editor
    // at x 100, 1000 wide, and a form 400 wide, x becomes 400. The size is adjusted first because
    // the centring uses the width; without a parent the position is left alone.
    if (parent()) {
        auto* editor = parentWidget()->window();
        const QRect f = editor->frameGeometry();
        adjustSize();
        move(f.x() + (f.width() - frameGeometry().width()) / 2, f.y() + f.height() / 3);
    }
}

void EIB_PrintForm::accept()
{
    // The base stored the printer and both margins; print, then close whatever the outcome.
    QApplication::processEvents();
    // Without a data callback an empty list is printed. The outcome is kept in printed_, because
    // the dialog closes as accepted even when printing failed.
    printed_ = eib_print(settings_, data_ ? data_() : EibPrintData{}, this);
    DruckStarten()->setEnabled(true);
    // Calls QDialog directly instead of the immediate base class, so only the closing is done
    // here.
    QDialog::accept();
}

} // namespace kvl
