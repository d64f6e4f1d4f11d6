/*
 * Provides the look of hex entry fields and three dialogs around the response table. The first
 * keeps a hex and an ASCII field in step, with the field that last had the focus as the source,
 * and emits the hex text on take-over. The second lists the 256 byte values, collects picked ones
 * as hex and ASCII text, and leaves the hex text in HEX_TextvonASC_HEX_Tabelle. The third edits
 * the header texts and hands them to a callback. The first two hide themselves when done and so
 * keep their field contents, while the third ends with accept.
 */
#include "studio/response_eib/ui/bidi_dialogs.h"

#include "common/ui/editor_support.h"
#include "common/cp1252.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "studio/events/ui/event_editor.h"
#include "studio/response_eib/response_monitor.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kvl {

namespace {

// Title bar with a close button and a fixed frame; the dialogs also fix their size through the
// layout constraint.
constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                         Qt::MSWindowsFixedSizeDialogHint;

} // namespace

// Two digits make one byte, so an odd count means a half-typed byte: "0D0" is red, "0D0A" is
// green. An empty text counts as even and gives green.
QColor hex_field_colour(const QString& hex)
{
    return hex.size() % 2 ? QColor(0xff, 0, 0) : QColor(0, 0x80, 0);
}

// Turns a plain line edit into a hex field: length limit, bold font, input filter, and a colour
// that follows the text. With ascii_tooltip set, the tooltip shows the decoded text as well.
void install_hex_field(QLineEdit* edit, int max_digits, bool ascii_tooltip)
{
    edit->setMaxLength(max_digits);
    QFont f = edit->font();
    f.setBold(true);
    edit->setFont(f);
    FieldRule rule;
    rule.keep = kHexChars;
    rule.hex_upper = true;
    rule.caret_to_end = false;
    install_filter(edit, rule);
    auto show = [edit, ascii_tooltip] {
        const QString t = edit->text();
        QPalette p = edit->palette();
        p.setColor(QPalette::Text, hex_field_colour(t));
        edit->setPalette(p);
        if (ascii_tooltip)
            edit->setToolTip(QStringLiteral("ASCII= ") + trim_blanks(from_cp1252(HexString_to_Ascii(t))));
    };
    // textChanged also fires for setText, so text written by the program is coloured like typed
    // text. Passing edit as context ends the connection together with the field.
    QObject::connect(edit, &QLineEdit::textChanged, edit, show);
    // Colours the initial content, for which no change signal comes.
    show();
}

// ---------------------------------------------------------------------------------------------
// Manual response entry.

BIDI_manuellProtocol::BIDI_manuellProtocol(QWidget* parent, std::function<void(QWidget*)> place)
    : QDialog(parent, kFixedDialog), place_(std::move(place))
{
    setWindowTitle(QStringLiteral("Protokoll:"));
    texts_.remember_title(this, 354);
    auto* grid = new QGridLayout(this);
    auto* l_hex = new QLabel(QStringLiteral("HEX"), this);
    auto* l_two = new QLabel(QStringLiteral("(2-stellig)"), this);
    texts_.remember(l_two, 898);
    hex_ = new QLineEdit(this);
    // 200 digits are 100 bytes, which matches the limit of 100 characters in the ASCII field. The
    // tooltip is left out because that field already shows the decoded text.
    install_hex_field(hex_, 200, false);
    hex_->setMinimumWidth(twips_to_pixels(6000));
    auto* l_ascii = new QLabel(QStringLiteral("ASCII"), this);
    ascii_ = new QLineEdit(this);
    ascii_->setMaxLength(100);
    auto* l_presets = new QLabel(QStringLiteral("Presets:"), this);
    const struct {
        const char* caption;
        const char* tip;
    } presets[5] = {{"...CRLF", "hex 0D0A"}, {"...CR", "hex 0D"}, {"...LF", "hex 0A"}, {"STX...", "hex 02"}, {"...ETX", "hex 03"}};
    auto* preset_row = new QHBoxLayout;
    preset_row->addWidget(l_presets);
    // The index k links caption, button and the bytes in preset(), so the three lists must keep
    // the same order.
    for (int k = 0; k < 5; ++k) {
        presets_[k] = plain_button(QString::fromLatin1(presets[k].caption), this);
        presets_[k]->setToolTip(QString::fromLatin1(presets[k].tip));
        preset_row->addWidget(presets_[k]);
        connect(presets_[k], &QPushButton::clicked, this, [this, k] { preset(k); });
    }
    preset_row->addStretch();
    takeover_ = plain_button(QStringLiteral("Übernehmen"), this);
    texts_.remember(takeover_, 450);
    cancel_ = plain_button(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(takeover_);
    buttons->addWidget(cancel_);

    grid->addWidget(l_hex, 0, 0);
    grid->addWidget(hex_, 0, 1);
    grid->addWidget(l_two, 0, 2);
    grid->addWidget(l_ascii, 1, 0);
    grid->addWidget(ascii_, 1, 1);
    grid->addLayout(preset_row, 2, 0, 1, 3);
    grid->addLayout(buttons, 3, 0, 1, 3);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(hex_, &QLineEdit::textChanged, this, [this] { hex_changed(); });
    connect(ascii_, &QLineEdit::textChanged, this, [this] { ascii_changed(); });
    connect(takeover_, &QPushButton::clicked, this, [this] { take_over(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { hide(); });
    // Both fields report focus and Enter to eventFilter, which sets direction_.
    for (QWidget* w : std::initializer_list<QWidget*>{hex_, ascii_})
        w->installEventFilter(this);
}

bool BIDI_manuellProtocol::hex_complete() const
{
    // An empty field has zero digits and so counts as complete.
    return hex_->text().size() % 2 == 0;
}

void BIDI_manuellProtocol::hex_changed()
{
    // setText below raises ascii_changed at once, inside this call. writing_ and direction_ both
    // make that nested call return, so the conversion is not written back over the digits being
    // typed.
    if (writing_ || direction_ != Direction::HexToAscii)
        return;
    writing_ = true;
    ascii_->setText(trim_blanks(HEX_to_ASC(hex_->text())));
    writing_ = false;
}

void BIDI_manuellProtocol::ascii_changed()
{
    // Mirror of hex_changed: it acts just while the ASCII field is the source, and writing_ blocks
    // the echo from the hex field.
    if (writing_ || direction_ != Direction::AsciiToHex)
        return;
    writing_ = true;
    hex_->setText(ASC_to_HEX(ascii_->text()));
    writing_ = false;
}

void BIDI_manuellProtocol::preset(int k)
{
    // The preset changes the hex text, so hex must become the source even if the ASCII field had
    // the focus last; otherwise the ASCII side would not follow.
    direction_ = Direction::HexToAscii;
    static const char* tails[5] = {"0D0A", "0D", "0A", "02", "03"};
    if (k < 0 || k > 4)
        return;
    const QString add = QString::fromLatin1(tails[k]);
    // Preset 3 goes in front, the others at the end: with "3033" in the field, preset 3 gives
    // "023033" and preset 0 gives "30330D0A".
    const QString t = k == 3 ? add + hex_->text() : hex_->text() + add;
    // In a full field of 200 digits an appended byte is cut off again, while a byte put in front
    // pushes out the last one.
    hex_->setText(t.left(200));
}

void BIDI_manuellProtocol::take_over()
{
    // The digits are sent before the dialog hides, so directly connected receivers run while it is
    // still open.
    Q_EMIT taken_over(hex_->text());
    hide();
}

bool BIDI_manuellProtocol::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        // The focused field becomes the source of the conversion; the other one follows it.
        direction_ = watched == hex_ ? Direction::HexToAscii : Direction::AsciiToHex;
        auto* edit = static_cast<QLineEdit*>(watched);
        // The selection is queued because a mouse click that brings the focus is handled after
        // this event and would clear it at once.
        QMetaObject::invokeMethod(
            edit, [edit] { edit->selectAll(); }, Qt::QueuedConnection);
        return false;
    }
    // Enter walks from hex to ASCII and then to the take-over button, so a second Enter does not
    // yet send anything.
    if (is_enter(e)) {
        if (watched == hex_)
            ascii_->setFocus();
        else
            takeover_->setFocus();
        return true;
    }
    return false;
}

void BIDI_manuellProtocol::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // This runs at each activation of the window, including a return from another window, and not
    // just when the dialog is first shown. The focus goes back to the hex field, and place_ is
    // optional.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        hex_->setFocus();
        if (place_)
            place_(this);
        Sprachtexte_setzen();
    }
}

// ---------------------------------------------------------------------------------------------
// Byte picker.

frmHex_Asc_Tabelle::frmHex_Asc_Tabelle(QWidget* parent)
    : QDialog(parent, kFixedDialog | Qt::Tool)
{
    setWindowTitle(QStringLiteral(" Hex/ASCII"));
    auto* outer = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setUniformItemSizes(true);
    const QFontMetrics fm(list_->font());
    // The column width comes from a sample entry in the list's own font, so it follows the font in
    // use.
    const int column = fm.horizontalAdvance(QStringLiteral("00  NUL ")) + 12;
    list_->setGridSize(QSize(column, fm.height() + 4));
    for (int k = 0; k < 256; ++k) {
        auto* it = new QListWidgetItem(hex_asc_entry(k), list_);
        // The byte value is stored with the item, so picking does not have to parse the caption.
        it->setData(Qt::UserRole, k);
    }
    // Room for 8 columns of 16 rows, 128 cells plus a margin; the remaining entries are reached by
    // scrolling.
    list_->setFixedSize(8 * column + 2 * list_->frameWidth() + 4, 16 * (fm.height() + 4) + 40);
    outer->addWidget(list_);

    auto* fields = new QGridLayout;
    text1_ = new QLineEdit(this);
    text1_->setReadOnly(true);
    QPalette green = text1_->palette();
    green.setColor(QPalette::Text, QColor(0, 0x80, 0));
    text1_->setPalette(green);
    text2_ = new QLineEdit(this);
    text2_->setReadOnly(true);
    fields->addWidget(new QLabel(QStringLiteral("HEX : "), this), 0, 0);
    fields->addWidget(text1_, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("ASCII : "), this), 1, 0);
    fields->addWidget(text2_, 1, 1);
    outer->addLayout(fields);

    auto* row = new QHBoxLayout;
    const struct {
        const char* caption;
        int text_no;
    } captions[4] = {{"Abbrechen", 61}, {"Kopieren", 367}, {"OK", 60}, {"Löschen", 369}};
    row->addStretch();
    for (int k = 0; k < 4; ++k) {
        buttons_[k] = plain_button(QString::fromUtf8(captions[k].caption), this);
        texts_.remember(buttons_[k], captions[k].text_no);
        row->addWidget(buttons_[k]);
    }
    outer->addLayout(row);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons_[0], &QPushButton::clicked, this, [this] { cancel(); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { copy(); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { ok(); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { clear(); });
    // The pressed signal does not say which mouse button was used. eventFilter has noted it just
    // before, so a right click selects an entry without adding it.
    connect(list_, &QListWidget::pressed, this, [this] {
        if (pressed_button_ == Qt::LeftButton)
            pick_selected();
    });
    list_->installEventFilter(this);
    // Mouse events reach the viewport and key events the list itself, so both need the filter.
    list_->viewport()->installEventFilter(this);
    Sprachtexte_setzen();
    // The captions are set first, then the size is computed from them; centring needs that final
    // size.
    adjustSize();
    if (QScreen* s = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

bool frmHex_Asc_Tabelle::pick_selected()
{
    QListWidgetItem* it = list_->currentItem();
    // The current item can be unselected, for example after a Ctrl+click, and then nothing is
    // added.
    if (list_->count() == 0 || !it || !it->isSelected())
        return false;
    // picker_add works on a copy of both texts. If it refuses, the fields stay as they were, so
    // hex and ASCII cannot drift apart.
    PickerTexts t{text1_->text(), text2_->text()};
    if (!picker_add(t, it->data(Qt::UserRole).toInt()))
        return false;
    text1_->setText(t.hex);
    text2_->setText(t.ascii);
    return true;
}

void frmHex_Asc_Tabelle::ok()
{
    HEX_TextvonASC_HEX_Tabelle = text1_->text();
    hide();
}

void frmHex_Asc_Tabelle::cancel()
{
    // Cancelling leaves an empty result, but the two text fields keep their contents until clear()
    // is called.
    HEX_TextvonASC_HEX_Tabelle.clear();
    hide();
}

void frmHex_Asc_Tabelle::copy()
{
    QClipboard* cb = QGuiApplication::clipboard();
    cb->clear();
    // Puts the hex text on the clipboard and closes; HEX_TextvonASC_HEX_Tabelle is not changed on
    // this path.
    cb->setText(text1_->text());
    hide();
}

void frmHex_Asc_Tabelle::clear()
{
    text1_->clear();
    text2_->clear();
}

bool frmHex_Asc_Tabelle::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == list_->viewport() && e->type() == QEvent::MouseButtonPress) {
        pressed_button_ = static_cast<QMouseEvent*>(e)->button();
        // The press is just noted here; returning false lets the list select the entry and emit
        // pressed.
        return false;
    }
    if (watched == list_ && is_enter(e)) {
        // Enter adds the current entry and is consumed, so it does not also trigger a button of
        // the dialog.
        pick_selected();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Send-file info.

BIDI_RSC_InfoForm::BIDI_RSC_InfoForm(const QString& caption, const PortHeaderTexts& header,
                                     std::function<void(const PortHeaderTexts&)> on_take_over, QWidget* parent)
    : QDialog(parent, kFixedDialog | Qt::Tool), take_over_(std::move(on_take_over))
{
    setWindowTitle(caption);
    auto* grid = new QGridLayout(this);
    // Adds one captioned row; the caption is registered under its text number so that it can be
    // replaced by language.
    auto add = [&](int row, const char* label, int text_no, QWidget* field) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        texts_.remember(l, text_no);
        grid->addWidget(l, row, 0, Qt::AlignTop);
        grid->addWidget(field, row, 1);
    };
    maker_ = new QLineEdit(this);
    maker_->setMaxLength(30);
    model_ = new QLineEdit(this);
    model_->setMaxLength(30);
    protocol_ = new QLineEdit(this);
    protocol_->setMaxLength(30);
    category_ = new QLineEdit(this);
    category_->setMaxLength(20);
    info_ = new QPlainTextEdit(this);
    info_->setFixedHeight(twips_to_pixels(900));
    // Tab moves on to the next control, so no tab character is typed into the info text.
    info_->setTabChangesFocus(true);
    // QPlainTextEdit has no length limit of its own, unlike the line edits above, so a separate
    // object applies the 512.
    new TextLimit(info_, 512);
    add(0, "Hersteller :", 352, maker_);
    add(1, "Geräte-Modell :", 353, model_);
    add(2, "Protokoll :", 354, protocol_);
    add(3, "Benutzer-Kategorie :", 355, category_);
    add(4, "Infotext", 356, info_);
    takeover_ = plain_button(QStringLiteral("Übernehmen"), this);
    texts_.remember(takeover_, 450);
    ok_ = plain_button(QStringLiteral("ok"), this);
    texts_.remember(ok_, 60);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(takeover_);
    buttons->addWidget(ok_);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setColumnMinimumWidth(1, twips_to_pixels(4500));
    grid->setSizeConstraint(QLayout::SetFixedSize);
    Sprachtexte_setzen();

    maker_->setText(header.Hersteller);
    model_->setText(header.Modell);
    protocol_->setText(header.Fernbedienung);
    category_->setText(header.Kategorie);
    info_->setPlainText(header.Infotext);

    connect(takeover_, &QPushButton::clicked, this, [this] { take_over(); });
    // This button closes without calling the callback, so edits are dropped unless the take-over
    // button was used.
    connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
}

void BIDI_RSC_InfoForm::take_over()
{
    // An empty std::function would throw when called, so a dialog opened without a callback simply
    // closes. The values are given by position as maker, protocol, model, info and category, which
    // differs from the order on screen; a swap here would exchange texts without a compile error.
    // Surrounding blanks are trimmed on the way out.
    if (take_over_)
        take_over_(PortHeaderTexts{trim_blanks(maker_->text()), trim_blanks(protocol_->text()),
                                   trim_blanks(model_->text()), trim_blanks(info_->toPlainText()),
                                   trim_blanks(category_->text())});
    accept();
}

} // namespace kvl
