/*
 * Builds the terminal window and turns its input into text for the link. Query buttons, the
 * command row, pastes and typing in the text area end in send(), which hands the text to
 * DeviceLink::put_line(). Replies take the opposite path: the link's terminal_echo signal reaches
 * append_received(), and TerminalEcho writes them into the same text area, whose length
 * on_text_changed() limits. Because that area mixes replies with input, the line being typed is
 * collected separately in typed_. eventFilter() sees keys and mouse presses before the widgets do
 * and keeps that state up to date.
 */
#include "studio/link/ui/terminal_window.h"

#include "common/ui/link_dialog_fields.h"
#include "common/ui/clipboard_picture.h"
#include "common/ui/terminal_echo.h"
#include "common/ui/text_paste.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/cp1252.h"
#include "common/text_utils.h"
#include "common/vb_number.h"
#include "studio/link/device_link.h"

namespace kvl {

namespace {

// The command is stored without a line end, which send_button() appends. Caption and tooltip are
// read as UTF-8, the command as Latin-1.
struct ButtonDef {
    const char* caption;
    const char* command;
    const char* tooltip;
};

// The position matters: entry i becomes the object name Sys_Command_i, takes its tooltip from text
// number 192 + i and is what send_button(i) sends. Entry 5, for example, has text 197 and sends
// GetClock. Reordering the table shifts all three.
const ButtonDef kButtons[8] = {
    {"Scan System", "scansystem", "ALLE Systeme im KVL-Netzverbund auflisten"},
    {"Show System", "ShowSystem", "System-Konfiguration anzeigen"},
    {"Show IPconnect", "ShowIPconnect", "System IP-Kontakte anzeigen"},
    {"Show Ports", "ShowPorts", "Geräte-Anschlüsse und deren Treiber auflisten"},
    {"Get Date", "GetDate", "Datum anzeigen"},
    {"Get Clock", "GetClock", "Uhrzeit anzeigen"},
    {"Get Day", "GetDayofWeek", "Wochentag anzeigen"},
    {"Help", "Help", "Hilfe anzeigen"},
};

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

KVL_Studio_Terminal::KVL_Studio_Terminal(DeviceLink& link, qint16 terminal_on_top, QWidget* parent)
    : QWidget(parent, Qt::Window), link_(link)
{
    setObjectName(QStringLiteral("KVL_Studio_Terminal"));
    setProperty("Tag", QString::fromLatin1(kTag));
    setWindowTitle(QString::fromLatin1(kTag));
    texts_.remember_title(this, 189);
    // Closing destroys the window, so whoever keeps a pointer to it needs a guarded one, as
    // LinkWindows does.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    // Grey top panel: the eight query buttons and the command row.
    panel_ = new QFrame(this);
    panel_->setAutoFillBackground(true);
    QPalette pp = panel_->palette();
    pp.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    panel_->setPalette(pp);
    panel_->setFixedHeight(twips_to_pixels(1215));
    QFont pf = panel_->font();
    pf.setPointSizeF(pf.pointSizeF() * 0.9);
    panel_->setFont(pf);
    auto* pl = new QVBoxLayout(panel_);
    pl->setContentsMargins(4, 4, 4, 4);
    pl->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    for (int i = 0; i < 8; ++i) {
        buttons_[i] = new QPushButton(QString::fromUtf8(kButtons[i].caption), panel_);
        buttons_[i]->setObjectName(QStringLiteral("Sys_Command_%1").arg(i));
        buttons_[i]->setToolTip(QString::fromUtf8(kButtons[i].tooltip));
        texts_.remember_tooltip(buttons_[i], 192 + i);
        // Reachable with Tab, but a click does not take the focus away from the command box or the
        // text area.
        buttons_[i]->setFocusPolicy(Qt::TabFocus);
        buttons_[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        buttons_[i]->setMinimumWidth(8);
        buttons_[i]->setStyleSheet(QStringLiteral("padding: 2px 3px;"));
        row->addWidget(buttons_[i]);
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { send_button(i); });
    }
    pl->addLayout(row);

    command_frame_ = new QFrame(panel_);
    command_frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto* cl = new QHBoxLayout(command_frame_);
    cl->setContentsMargins(4, 2, twips_to_pixels(200), 2);
    command_label_ = texts_.label(QStringLiteral("Kommando"), 190, command_frame_);
    command_ = new QComboBox(command_frame_);
    command_->setObjectName(QStringLiteral("EingabeKommando"));
    command_->setEditable(true);
    // The combo box adds nothing to its list by itself; send_command() decides what enters the
    // history.
    command_->setInsertPolicy(QComboBox::NoInsert);
    // The history is a drop-down list: no completion may change what is typed (Enter sends the text as it stands).
    command_->setCompleter(nullptr);
    // Keys reach the combo box (it has the focus) or its line box (tests, direct sends).
    command_->installEventFilter(this);
    command_->lineEdit()->installEventFilter(this);
    buttons_[8] = texts_.button(QStringLiteral("Senden"), 191, command_frame_);
    buttons_[8]->setObjectName(QStringLiteral("Sys_Command_8"));
    connect(buttons_[8], &QPushButton::clicked, this, &KVL_Studio_Terminal::send_command);
    cl->addWidget(command_label_);
    cl->addWidget(command_, 1);
    cl->addWidget(buttons_[8]);
    pl->addWidget(command_frame_);
    top->addWidget(panel_);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("Terminal_Text"));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f(QStringLiteral("Courier New"), 9);
    f.setStyleHint(QFont::Monospace);
    text_->setFont(f);
    QPalette tp = text_->palette();
    tp.setColor(QPalette::Base, QColor(0xF2, 0xF2, 0xF2));
    text_->setPalette(tp);
    text_->installEventFilter(this);
    // The paste keys send the clipboard's text once it arrived (the text area shows it as well).
    guard_text_pastes();
    on_text_pasted(text_, [this](const QString& text, PasteWay way) {
        // Text pasted with the keys goes out at once and without an added line end. A paste from
        // the menu is left to text_key(), which sends it on Enter.
        if (way == PasteWay::Keys)
            send(text);
    });
    // Mouse presses arrive at the viewport and keys at the text area itself, so both need the
    // filter.
    text_->viewport()->installEventFilter(this);
    connect(text_, &QPlainTextEdit::textChanged, this, &KVL_Studio_Terminal::on_text_changed);
    // CR LF shows as a line end, a lone CR not at all; each piece at once.
    echo_ = new TerminalEcho(text_, kTextLimit, kTextKeep, TerminalEcho::LoneCr::Dropped, 0, this);
    top->addWidget(text_, 1);

    connect(&link_, &DeviceLink::terminal_echo, this, &KVL_Studio_Terminal::append_received);

    Sprachtexte_setzen();

    if (terminal_on_top == 1) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setAttribute(Qt::WA_ShowWithoutActivating);
        resize(587, 370);
    } else {
        resize(twips_to_pixels(8800), twips_to_pixels(5500));
    }
    // Needs the final size, so it follows resize(). With an available area of 1920 x 1040 at the
    // origin and a 587 x 370 window, the centre (959, 519) minus (293, 185) places the corner at
    // (666, 334).
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

QStringList KVL_Studio_Terminal::history() const
{
    QStringList l;
    for (int i = 0; i < command_->count(); ++i)
        l << command_->itemText(i);
    return l;
}

void KVL_Studio_Terminal::send(const QString& text)
{
    link_.put_line(to_cp1252(text));
    // Anything typed but not yet sent is dropped after every send, also one from a button, so the
    // next Enter starts from an empty line.
    typed_.clear();
}

void KVL_Studio_Terminal::send_button(int i)
{
    send(QString::fromLatin1(kButtons[i].command) + kCrLf);
}

void KVL_Studio_Terminal::send_command()
{
    const QString t = command_->currentText();
    // A blank command sends nothing, not even a line end, and stays out of the history.
    if (trim_blanks(t).isEmpty()) {
        typed_.clear();
        return;
    }
    bool known = false;
    // Compared after trim_blanks() but with case: "Help" and "help" become two entries, and a
    // repeated command keeps its first place.
    for (int i = 0; i < command_->count() && !known; ++i)
        known = trim_blanks(command_->itemText(i)) == trim_blanks(t);
    if (!known) {
        command_->addItem(t);
    }
    // A trailing tilde suppresses the line end and is itself sent: "Help" goes out as "Help\r\n",
    // "abc~" as "abc~".
    send(t.endsWith(QLatin1Char('~')) ? t : t + kCrLf);
    command_->clearEditText(); // the next command starts in an empty box
}

void KVL_Studio_Terminal::append_received(const QByteArray& chunk)
{
    echo_->add(chunk);
}

void KVL_Studio_Terminal::on_text_changed()
{
    // Cutting the text emits textChanged again; the flag stops that second call from cutting
    // inside the first.
    if (trimming_)
        return;
    trimming_ = true;
    cut_terminal_text(text_, kTextLimit, kTextKeep);
    trimming_ = false;
}

// Tracks keystrokes, not the document: "Helo", Backspace, "p", Enter sends "Help\r\n". Moving the
// cursor does not change where typed_ grows or shrinks. The result is false in every branch, so
// the text area still handles the key and shows it.
bool KVL_Studio_Terminal::text_key(QKeyEvent* k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Applies while the right button was the last one pressed in the text area. Resetting it
        // makes the following Enter send typed_ again.
        if (last_button_ == Qt::RightButton) {
            // Text pasted through the menu since the right click: the clipboard's text goes out.
            last_button_ = 0;
            // Growth since the right click is the sign of a paste: 120 characters then and 125 now
            // request the clipboard, while 120 or fewer send nothing.
            if (text_->toPlainText().size() > right_click_length_)
                clipboard_line_ = take_clipboard_text(this, QClipboard::Clipboard, [this](const QString& clip, const QString&) {
                    // Moving the ticket into a local empties the member before send() runs and
                    // keeps the ticket alive until the callback returns.
                    const std::unique_ptr<AnswerTicket> arrived = std::move(clipboard_line_);
                    if (!clip.isEmpty())
                        send(clip + kCrLf);
                });
        } else {
            send(typed_ + kCrLf);
        }
        return false;
    }
    if (k->key() == Qt::Key_Backspace) {
        // With nothing typed, Backspace still edits the shown text but has no effect on what is
        // sent.
        if (!typed_.isEmpty())
            typed_.chop(1);
        return false;
    }
    // These shortcuts can carry a control character as their text, which would otherwise end up in
    // the line.
    if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::Cut))
        return false;
    // Keys without text, such as the arrows, append an empty string and change nothing.
    typed_ += k->text();
    return false;
}

bool KVL_Studio_Terminal::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == command_ || watched == command_->lineEdit()) && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            send_command();
            // Consumes Enter, so the combo box does not act on it as well.
            return true;
        }
    } else if (watched == text_ && event->type() == QEvent::KeyPress) {
        return text_key(static_cast<QKeyEvent*>(event));
    } else if (watched == text_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(event);
        last_button_ = int(m->button());
        // Taken at the press, before the context menu can paste, so text_key() has a length to
        // compare with.
        if (m->button() == Qt::RightButton)
            right_click_length_ = int(text_->toPlainText().size());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kvl
