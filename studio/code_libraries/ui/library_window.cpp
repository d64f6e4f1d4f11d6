/*
 * Provides the common body of the IR and RS library windows: header boxes, status row, grid,
 * menus, buttons, saving and closing. User edits in the header flow through its changed() signal
 * into library_table(), which then decides whether saving is possible. Loads and row moves come
 * back through after_load() and after_move() into redisplay(), so grid, selection and counters
 * follow the table. Saving and closing go through one FileCommands object that reaches the window
 * by hooks. What differs between the kinds sits in LibraryWindowKind, which also names the
 * LibraryHost members shared by the windows of a kind. The controls must be built before the
 * window is activated, resized or closed, because those handlers use them directly.
 */
#include "studio/code_libraries/ui/library_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/ui/text_registry.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "platform/sound.h"
#include "studio/code_libraries/ui/library_host.h"
#include "studio/core/korvex_state.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTableView>
#include <QTextCursor>
#include <QAbstractButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

constexpr int kInfoTextTyped = 512;
// Relative widths of grid columns 1 to 4, which add up to kColumnShareSum. Entry 0 is a
// placeholder, since the number column has the fixed width kNumberColumnTwips.
constexpr int kColumnShare[5] = {0, 3000, 1645, 1980, 2850};
constexpr int kColumnShareSum = 9475;
constexpr int kNumberColumnTwips = 460;

// Line break of the table's info text and of the messages. The text box works with a plain "\n",
// so texts() and show_texts() convert between the two.
const QString kCrLf = QStringLiteral("\r\n");
// A function rather than a constant, so the word is looked up at each use and not once at program
// start.
QString file_word()
{
    return text(3, QStringLiteral("Datei"));
}

QMdiSubWindow* sub_window_of(QWidget* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

} // namespace

// ---- pictures and buttons ----

QIcon library_glyph_icon(const QString& glyph)
{
    QPixmap pm(22, 22);
    // A new pixmap has undefined content, so it must be cleared before drawing or stray pixels
    // would show around the glyph.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is in pixels, not points, so the glyph keeps its proportion to the 22-pixel icon
    // whatever the screen resolution.
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(QColor(0, 0, 96));
    p.drawText(pm.rect(), Qt::AlignCenter, glyph);
    return QIcon(pm);
}

// Draws a board with a sheet and a clip when `clipboard` is set, which the paste button uses, and
// otherwise two overlapping sheets for the copy button. The shapes overlap on purpose, so the
// drawing order decides what lies in front.
QIcon library_sheet_icon(bool clipboard)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 96), 1.4));
    if (clipboard) {
        p.setBrush(QColor(230, 210, 160));
        p.drawRoundedRect(QRectF(4.5, 3.5, 13, 16), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 7.5, 7, 9));
        p.setBrush(QColor(0, 0, 96));
        p.drawRect(QRectF(8.5, 2, 5, 3));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 3.5, 10, 12));
        p.drawRect(QRectF(8.5, 7.5, 10, 12));
    }
    return QIcon(pm);
}

// The tip is set at once and also registered under `text_no`, so that Sprachtexte_setzen() reaches
// it when the registry is applied again.
QToolButton* library_tool_button(QWidget* panel, const QIcon& icon, const QString& tip, int text_no, TextRegistry& texts)
{
    auto* b = new QToolButton(panel);
    b->setIcon(icon);
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tip);
    b->setAutoRaise(false);
    texts.remember_tooltip(b, text_no);
    return b;
}

// ---- header boxes ----

LibraryHeaderFrame::LibraryHeaderFrame(const Layout& layout, TextRegistry& texts, QWidget* parent)
    : QWidget(parent)
{
    // Columns 0 to 2 hold caption, box and star of maker, model and the third box; columns 3 to 5
    // hold category and info text. The info box spans rows 2 and 3, so the legend fits beside it
    // in row 3 under the left boxes.
    auto* g = new QGridLayout(this);
    g->setContentsMargins(8, 6, 8, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    auto caption = [this, &texts](const QString& t, int n) {
        auto* l = new QLabel(t, this);
        texts.remember(l, n);
        return l;
    };
    auto star = [this] {
        auto* l = new QLabel(QStringLiteral("*"), this);
        l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
        return l;
    };
    auto box = [this](int typed) {
        auto* e = new QLineEdit(this);
        // The limit holds for text set by show_texts() as well as for typed text.
        e->setMaxLength(typed);
        return e;
    };
    maker_ = box(30);
    third_ = box(30);
    model_ = box(30);
    category_ = box(20);
    info_ = new QPlainTextEdit(this);
    info_->setTabChangesFocus(true);
    info_->setMinimumHeight(twips_to_pixels(700));
    info_->setMaximumHeight(twips_to_pixels(1300));
    star_maker_ = star();
    star_model_ = star();
    star_save_ = star();
    legend_ = new QLabel(QStringLiteral("Pflichteintragungen"), this);
    texts.remember(legend_, 358);

    // Model and third box share rows 1 and 2, and the layout picks which comes first. The Enter
    // order further down must make the same choice, or the focus would jump against the visible
    // order.
    const int third_row = layout.third_after_model ? 2 : 1;
    const int model_row = layout.third_after_model ? 1 : 2;
    g->addWidget(caption(QStringLiteral("Hersteller :"), 352), 0, 0);
    g->addWidget(maker_, 0, 1);
    g->addWidget(star_maker_, 0, 2);
    g->addWidget(caption(layout.third_caption, layout.third_text_no), third_row, 0);
    g->addWidget(third_, third_row, 1);
    g->addWidget(caption(QStringLiteral("Geräte-Modell :"), 353), model_row, 0);
    g->addWidget(model_, model_row, 1);
    g->addWidget(star_model_, model_row, 2);
    g->addWidget(caption(QStringLiteral("Benutzer-Kategorie :"), 355), 0, 3);
    g->addWidget(category_, 0, 4, 1, 2);
    auto* info_row = new QHBoxLayout;
    info_row->addWidget(caption(QStringLiteral("Infotext"), 356));
    info_row->addSpacing(6);
    info_row->addWidget(caption(QStringLiteral("(max.80-Zeichen)"), 357));
    info_row->addStretch();
    g->addLayout(info_row, 1, 3, 1, 3);
    g->addWidget(info_, 2, 3, 2, 3);
    auto* legend_row = new QHBoxLayout;
    legend_row->addWidget(star_save_);
    legend_row->addWidget(legend_);
    legend_row->addStretch();
    g->addLayout(legend_row, 3, 1);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(4, 2);
    g->setColumnStretch(5, 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    FieldRule rule;
    rule.caret_to_end = false;
    rule.caret_home_on_leave = true;
    for (QLineEdit* e : {maker_, third_, model_, category_}) {
        install_filter(e, rule);
        // The stars follow the text in either case, but changed() is held back while show_texts()
        // fills the boxes.
        connect(e, &QLineEdit::textChanged, this, [this] {
            update_stars();
            if (!filling_) Q_EMIT changed();
        });
    }
    QLineEdit* order[4] = {maker_, layout.third_after_model ? model_ : third_, layout.third_after_model ? third_ : model_,
                           category_};
    // Enter leads from box to box in visual order and finally from the category into the info
    // text.
    for (int i = 0; i < 3; ++i) enter_moves_focus(order[i], order[i + 1]);
    enter_moves_focus(category_, info_);
    info_->installEventFilter(this);
    connect(info_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = info_->toPlainText();
        // QPlainTextEdit has no length limit of its own, so longer text is cut here. Without the
        // blocker, setPlainText() would call this handler again from inside itself. It also puts
        // the caret at the start, hence the move to the end. The cut counts a line break as one
        // character.
        if (t.size() > kInfoTextTyped) {
            QSignalBlocker block(info_);
            info_->setPlainText(t.left(kInfoTextTyped));
            info_->moveCursor(QTextCursor::End);
        }
        if (!filling_) Q_EMIT changed();
    });
    update_stars();
}

// Collects the boxes as they stand, untrimmed, with line breaks turned into the stored form. The
// result is initialised by position: maker, third box, model, info text, category. A change to the
// member order of PortHeaderTexts must be followed here.
PortHeaderTexts LibraryHeaderFrame::texts() const
{
    QString info = info_->toPlainText();
    info.replace(QLatin1Char('\n'), kCrLf);
    return PortHeaderTexts{maker_->text(), third_->text(), model_->text(), info, category_->text()};
}

void LibraryHeaderFrame::show_texts(const PortHeaderTexts& t)
{
    // filling_ keeps changed() silent until all boxes are set. show_header() passes the table's
    // own header as `t`, and the handler in build_header() writes the boxes back into that header.
    // A signal after the maker alone would therefore overwrite the new model with the old one
    // still in its box, and mark the table as changed.
    filling_ = true;
    maker_->setText(t.Hersteller);
    third_->setText(t.Fernbedienung);
    model_->setText(t.Modell);
    category_->setText(t.Kategorie);
    QString info = t.Infotext;
    info.replace(kCrLf, QStringLiteral("\n"));
    info_->setPlainText(info);
    filling_ = false;
    update_stars();
}

// Blanks do not count as an entry, so a maker of three spaces keeps its star. The third box and
// the category have no star because they may stay empty.
void LibraryHeaderFrame::update_stars()
{
    star_maker_->setVisible(trim_blanks(maker_->text()).isEmpty());
    star_model_->setVisible(trim_blanks(model_->text()).isEmpty());
}

void LibraryHeaderFrame::show_save_state(bool can_save)
{
    star_save_->setVisible(!can_save);
    legend_->setVisible(!can_save);
}

// Puts the caret at the end when the info text gets the focus and back at the start when it loses
// it, so its first lines show again. The event itself is passed on.
bool LibraryHeaderFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == info_) {
        if (e->type() == QEvent::FocusIn) info_->moveCursor(QTextCursor::End);
        else if (e->type() == QEvent::FocusOut) info_->moveCursor(QTextCursor::Start);
    }
    return QWidget::eventFilter(watched, e);
}

// ---- status labels and grid ----

QHBoxLayout* library_status_row(QWidget* parent, LibraryStatusLabels& labels)
{
    // Names and label slots are paired by index, so both arrays must keep the same order. The
    // returned layout has no owner yet; the caller must add it to one.
    auto* status = new QHBoxLayout;
    status->setContentsMargins(8, 0, 8, 0);
    const char* names[4] = {"Sel", "Max", "Act", "Limit"};
    QLabel** fields[4] = {&labels.sel, &labels.max, &labels.act, &labels.limit};
    for (int i = 0; i < 4; ++i) {
        status->addWidget(new QLabel(QString::fromLatin1(names[i]), parent));
        auto* l = new QLabel(parent);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(48);
        l->setAlignment(Qt::AlignCenter);
        *fields[i] = l;
        status->addWidget(l);
        status->addSpacing(10);
    }
    status->addStretch();
    return status;
}

// Flips the caller's flag and shows the matching one of two looks, bold black or normal grey. The
// flag has to live as long as the blinking, since it is the sole memory of the current phase.
void blink_limit_label(QLabel* label, bool& bold)
{
    bold = !bold;
    label->setStyleSheet(bold ? QStringLiteral("color: black; font-weight: bold;")
                              : QStringLiteral("color: rgb(128,128,128); font-weight: normal;"));
}

void configure_library_grid(QTableView* grid)
{
    // The font comes first because the header height is derived from its metrics: at least 520
    // twips, or more if two lines of text plus 6 pixels need it.
    QFont gf = grid->font();
    gf.setPointSizeF(9.75);
    gf.setBold(false);
    grid->setFont(gf);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(twips_to_pixels(270));
    grid->horizontalHeader()->setFixedHeight(qMax(twips_to_pixels(520), 2 * grid->fontMetrics().height() + 6));
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own editing is off; a double click opens the row through edit_selected() instead.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // This policy makes the grid emit customContextMenuRequested, on which the table menu depends.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setWordWrap(false);
    grid->setTabKeyNavigation(false);
}

// The four shares divide the grid width and each column gives up 210 twips. At a width of 9475
// twips column 1 gets 3000 - 210 = 2790. With the 460 of the number column, the columns together
// stay 380 twips narrower than the grid, apart from rounding.
void set_library_column_widths(QTableView* grid, double grid_twips)
{
    QHeaderView* h = grid->horizontalHeader();
    h->resizeSection(0, twips_to_pixels(kNumberColumnTwips));
    for (int k = 1; k <= 4; ++k)
        h->resizeSection(k, twips_to_pixels(round_half_even(grid_twips * kColumnShare[k] / kColumnShareSum - 210)));
}

bool library_grid_key(QKeyEvent* k, const LibraryGridKeys& keys)
{
    // Returns true when the key belongs to the grid commands, even if its handler is empty, so the
    // caller can swallow it. X, C and V count with Ctrl alone; without it they return false and go
    // on to the grid.
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    auto run = [](const std::function<void()>& f) {
        if (f) f();
        return true;
    };
    switch (k->key()) {
    case Qt::Key_X: return ctrl && run(keys.cut);
    case Qt::Key_C: return ctrl && run(keys.copy);
    case Qt::Key_V: return ctrl && run(keys.paste);
    case Qt::Key_Delete: return run(keys.remove);
    case Qt::Key_Return:
    case Qt::Key_Enter: return run(keys.enter);
    default: break;
    }
    return false;
}

void focus_panel_button(QObject* watched, QEvent* e, const QWidget* panel)
{
    // Moving the mouse over an enabled button that sits directly on the panel gives it the focus.
    // Other widgets and other events are left alone, so the window can pass all its filtered
    // events through here.
    if (e->type() != QEvent::Enter) return;
    if (auto* w = qobject_cast<QAbstractButton*>(watched); w && w->parentWidget() == panel && w->isEnabled()) w->setFocus();
}

// ---- windows ----

void show_library_window(LibraryHost& host, QWidget* w, int k, int width_twips, int height_twips)
{
    // k is the number of windows of the kind already open and staggers the new one: k = 2 gives
    // 500 twips from the left and 800 from the top. Without an MDI area the window opens on its
    // own and the position is not used.
    const QPoint at(twips_to_pixels(100 + 200 * k), twips_to_pixels(100 + 350 * k));
    const QSize size(twips_to_pixels(width_twips), twips_to_pixels(height_twips));
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!host.mdi) {
        w->resize(size);
        w->show();
        return;
    }
    QMdiSubWindow* sub = host.mdi->addSubWindow(w);
    // Wrapper and inner window both delete themselves on closing; otherwise an empty frame would
    // remain in the area.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // No narrower than the buttons of the lower panel.
    sub->setMinimumSize(sub->minimumSizeHint());
    sub->resize(size);
    sub->move(at);
    sub->showNormal();
    host.mdi->setActiveSubWindow(sub);
}

QString library_window_limit_text(int limit, const QString& tail, bool blank)
{
    return text(386, QStringLiteral("Es können max.")) + (blank ? QStringLiteral(" ") : QString()) + number_format(limit) +
           QLatin1Char(' ') + tail;
}

void show_rows_not_loaded(QWidget* parent, const QString& path, int dropped, int last_row)
{
    // Silent when nothing was dropped, so after_load() can call it without a check of its own.
    if (dropped <= 0) return;
    // arg() applies to the last literal alone, because the call binds tighter than the plus signs.
    // A path that contains "%1" therefore stays as it is.
    PromptService::message(parent,
                           file_word() + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"") + kCrLf + kCrLf +
                               QStringLiteral("%1 Tabellenzeile(n) nach Zeile %2 wurden nicht geladen (Zeilen-Limit). "
                                              "Beim Speichern fehlen sie in der Datei.")
                                   .arg(dropped)
                                   .arg(last_row),
                           kStudioTitle, QMessageBox::Warning);
}

void show_write_failure(QWidget* parent, const QString& path, const QString& reason)
{
    PromptService::message(parent,
                           file_word() + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\"") + kCrLf +
                               QStringLiteral("wurde nicht gespeichert: ") + reason,
                           kStudioTitle, QMessageBox::Critical);
}

// ---- file commands ----

std::optional<QString> library_auto_name(const QString& folder, const PortHeaderTexts& head, const LibraryFileTexts& t)
{
    return Bibliotheksname_bilden(folder, head.Hersteller, head.Modell, t.extension, t.name_limit);
}

QString library_no_free_name(const PortHeaderTexts& head, const LibraryFileTexts& t)
{
    // Spells out the whole range that was tried. With base "A B" and a name limit of 9, the
    // message names "A B Ver_0" to "A B Ver_9", each with the extension.
    const QString base = library_base_name(head.Hersteller, head.Modell);
    return file_word() + QStringLiteral(":  \"") + base + QStringLiteral(" Ver_0") + t.extension + QStringLiteral("\" ... \"") +
           base + QStringLiteral(" Ver_") + QString::number(t.name_limit) + t.extension +
           QStringLiteral("\": alle Nummern sind vergeben.") + kCrLf + text(389, QStringLiteral("Keine Speicherung möglich!"));
}

// ---- the window ----

namespace {

// Runs the library windows' questions when the frame is asked to close.
class FrameCloseGuard : public QObject {
public:
    FrameCloseGuard(QWidget* frame, QMdiArea* area)
        : QObject(frame), area_(area)
    {
        // The filter sees the close before the frame's own closeEvent. As the guard is a child of
        // the frame, it lives as long as the frame does.
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Close && watched == parent() && area_ && !close_library_windows(area_)) {
            // Ignoring and swallowing the event keeps the frame open and its own close handling
            // from running. Library windows that had already agreed to close stay closed.
            e->ignore();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    // Becomes null when the area is deleted, after which the guard lets the frame close without
    // asking.
    QPointer<QMdiArea> area_;
};

} // namespace

void ask_library_windows_before_closing(QWidget* frame, QMdiArea* area)
{
    new FrameCloseGuard(frame, area);
}

bool close_library_windows(QMdiArea* area)
{
    // A refusal does not stop the loop, so the remaining library windows are still asked. The list
    // is a copy and can be walked while windows close. With no library window open the result is
    // true.
    bool all = true;
    for (QMdiSubWindow* s : area->subWindowList()) {
        if (!qobject_cast<LibraryWindow*>(s->widget())) continue;
        // A refused close leaves the sub-window in place.
        if (!s->close()) all = false;
    }
    return all;
}

namespace {

// Activates the library window that was active last, unless a library window is active.
void activate_last_library_window(QMdiArea* area)
{
    const QMdiSubWindow* active = area->activeSubWindow();
    if (active && qobject_cast<LibraryWindow*>(active->widget())) return;
    const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The activation history ends with the window used last, so the search runs backwards.
    for (auto s = order.crbegin(); s != order.crend(); ++s) {
        const auto* w = qobject_cast<LibraryWindow*>((*s)->widget());
        // A closed window has given up its tag and waits for its deletion.
        if (w && (*s)->isVisible() && !w->property("Tag").toString().isEmpty()) {
            area->setActiveSubWindow(*s);
            return;
        }
    }
}

} // namespace

// `k` is set in both cases and holds the count before opening, the value show_library_window()
// needs for its position. With a limit of 10, the tenth window is allowed at a count of 9 and the
// eleventh is refused.
bool library_window_allowed(LibraryHost& host, const char* tag, int limit, const QString& limit_text, int* k)
{
    *k = Form_Tag_Anzahl(QString::fromLatin1(tag));
    if (*k < limit) return true;
    PromptService::message(host.mdi, limit_text, kStudioTitle, QMessageBox::Critical);
    return false;
}

LibraryWindow::LibraryWindow(LibraryHost& host, qint16 dev, qint16 port, const LibraryWindowKind& kind, QWidget* parent)
    : QWidget(parent), host_(host), dev_(dev), port_(port), kind_(kind)
{
    // The tag is how open windows of a kind are counted, so it has to be set from the start.
    // closeEvent() clears it again.
    setProperty("Tag", QString::fromLatin1(kind_.tag));
    setAttribute(Qt::WA_DeleteOnClose);
    if (host_.mdi)
        connect(host_.mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
            // The area reports each activation to all library windows, and a null pointer when
            // none is active, so the window must pick out its own.
            if (s && s == sub_window()) activated();
        });
}

LibraryWindow::~LibraryWindow() = default;

QLineEdit* LibraryWindow::Text_Hersteller() const
{
    return header_->maker();
}

// This is the header's third box. Its caption comes from the layout and can differ by kind, but
// its text always goes into PortHeaderTexts::Fernbedienung.
QLineEdit* LibraryWindow::Text_Fernbedienung() const
{
    return header_->third();
}

QLineEdit* LibraryWindow::Text_Modell() const
{
    return header_->model();
}

QLineEdit* LibraryWindow::Text_Kategorie() const
{
    return header_->category();
}

QPlainTextEdit* LibraryWindow::Text_Infotext() const
{
    return header_->info();
}

QLabel* LibraryWindow::maker_star() const
{
    return header_->maker_star();
}

QLabel* LibraryWindow::model_star() const
{
    return header_->model_star();
}

QLabel* LibraryWindow::save_star() const
{
    return header_->save_star();
}

QLabel* LibraryWindow::save_legend() const
{
    return header_->legend();
}

void LibraryWindow::build_file_menu(const QString& caption, int text_no)
{
    menubar_ = new QMenuBar(this);
    file_menu_ = menubar_->addMenu(caption);
    texts_.remember(file_menu_, text_no);
}

// Connects the entry to a member function and registers its caption under number `n`, so that
// Sprachtexte_setzen() covers the menus too.
QAction* LibraryWindow::add_entry(QMenu* m, const QString& caption, int n, void (LibraryWindow::*slot)())
{
    QAction* a = m->addAction(caption);
    texts_.remember(a, n);
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return a;
}

// The key names in the captions are plain text and set no shortcuts. The keys themselves are
// handled in eventFilter() and work while the grid has the focus, so a change to one must be
// repeated in the other.
void LibraryWindow::build_table_menu(const QString& send_caption, int send_text_no)
{
    table_menu_ = new QMenu(QStringLiteral("Bearbeiten"), this);
    act_props_ = add_entry(table_menu_, QStringLiteral("Eigenschaften"), 372, &LibraryWindow::edit_selected);
    table_menu_->addSeparator();
    act_cut_ = add_entry(table_menu_, QStringLiteral("Ausschneiden       Strg+X"), 366, &LibraryWindow::cut_selected);
    act_copy_ = add_entry(table_menu_, QStringLiteral("Kopieren               Strg+C"), 367, &LibraryWindow::copy_selected);
    act_paste_ = add_entry(table_menu_, QStringLiteral("Einfügen               Strg+V"), 368, &LibraryWindow::paste_selected);
    act_delete_ = add_entry(table_menu_, QStringLiteral("Löschen                Entf"), 369, &LibraryWindow::delete_selected);
    table_menu_->addSeparator();
    act_up_ = add_entry(table_menu_, QStringLiteral("ab Tabellenzeile nach oben"), 370, &LibraryWindow::move_up);
    act_down_ = add_entry(table_menu_, QStringLiteral("ab Tabellenzeile nach unten"), 371, &LibraryWindow::move_down);
    table_menu_->addSeparator();
    act_send_ = add_entry(table_menu_, send_caption, send_text_no, &LibraryWindow::send_selected);
}

// The buttons call the same slots and use the same text numbers as the table menu. lower_panel_
// must exist before this runs, because it becomes their parent and focus_panel_button() compares
// against it.
void LibraryWindow::add_row_buttons(QHBoxLayout* panel)
{
    auto tool = [this, panel](const QIcon& icon, const QString& tip, int n, void (LibraryWindow::*slot)()) {
        QToolButton* b = library_tool_button(lower_panel_, icon, tip, n, texts_);
        connect(b, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
        b->installEventFilter(this);
        panel->addWidget(b);
        return b;
    };
    up_ = tool(library_glyph_icon(QStringLiteral("▲")), QStringLiteral("ab Tabellenzeile nach oben"), 370, &LibraryWindow::move_up);
    down_ = tool(library_glyph_icon(QStringLiteral("▼")), QStringLiteral("ab Tabellenzeile nach unten"), 371,
                 &LibraryWindow::move_down);
    panel->addSpacing(8);
    copy_ = tool(library_sheet_icon(false), QStringLiteral("Kopieren"), 367, &LibraryWindow::copy_selected);
    paste_ = tool(library_sheet_icon(true), QStringLiteral("Einfügen"), 368, &LibraryWindow::paste_selected);
    delete_ = tool(library_glyph_icon(QStringLiteral("✕")), QStringLiteral("Löschen"), 369, &LibraryWindow::delete_selected);
    edit_ = tool(library_glyph_icon(QStringLiteral("✎")), QStringLiteral("Eigenschaften"), 372, &LibraryWindow::edit_selected);
}

QPushButton* LibraryWindow::add_panel_button(QHBoxLayout* panel, const QString& caption, int text_no)
{
    auto* b = new QPushButton(caption, lower_panel_);
    b->setAutoDefault(false);
    // The minimum width is taken from the caption passed in, so the layout cannot squeeze the
    // button below it. These widths feed the minimum size that show_library_window() sets.
    b->setMinimumWidth(b->sizeHint().width());
    texts_.remember(b, text_no);
    b->installEventFilter(this);
    panel->addWidget(b);
    return b;
}

void LibraryWindow::add_send_button(QHBoxLayout* panel, const QString& caption, int text_no)
{
    send_ = add_panel_button(panel, caption, text_no);
    connect(send_, &QPushButton::clicked, this, &LibraryWindow::send_selected);
}

void LibraryWindow::build_header(const LibraryHeaderFrame::Layout& layout)
{
    header_ = new LibraryHeaderFrame(layout, texts_, this);
    // The window needs its layout before this call, since the header is added to it here.
    this->layout()->addWidget(header_);
    connect(header_, &LibraryHeaderFrame::changed, this, [this] {
        // The whole header is copied, not just the edited box. update_save_state() must come last
        // because it asks the table and not the boxes.
        library_table().header = header_->texts();
        library_table().changed = true;
        update_save_state();
    });
}

void LibraryWindow::build_status_and_grid(QVBoxLayout* v, LibraryTableModel* model, QHBoxLayout* status)
{
    LibraryStatusLabels labels;
    QHBoxLayout* row = library_status_row(this, labels);
    sel_ = labels.sel;
    max_ = labels.max;
    act_ = labels.act;
    limit_ = labels.limit;
    // `status` is an optional extra layout placed behind the four standard labels; null leaves it
    // out.
    if (status) row->addLayout(status);
    v->addLayout(row);

    model_base_ = model;
    grid_ = new QTableView(this);
    // The model must be set before the connections below: setModel() gives the view a new
    // selection model, and a connection to the former one would stay silent. The view does not
    // take ownership of the model.
    grid_->setModel(model);
    configure_library_grid(grid_);
    grid_->installEventFilter(this);
    v->addWidget(grid_, 1);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // The current index can be invalid, for example after a model reset. The row count
                // is then still shown, but the selected row is kept.
                max_->setText(QString::number(model_base_->rowCount()));
                if (current.isValid()) row_selected(LibraryTableModel::table_row(current));
            });
    // A click on the row that is already current causes no currentChanged, so clicks are reported
    // separately.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) { row_selected(LibraryTableModel::table_row(i)); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { edit_selected(); });
    // The position arrives in viewport coordinates; mapping it from the grid itself would shift
    // the menu by the height of the header.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { table_menu_->popup(grid_->viewport()->mapToGlobal(p)); });
}

void LibraryWindow::add_save_entries(QMenu* file_menu)
{
    // Save commands report their result; the menus ignore it.
    auto add = [this](QMenu* m, const QString& caption, int n, bool (LibraryWindow::*slot)()) {
        QAction* a = m->addAction(caption);
        texts_.remember(a, n);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    save_menu_ = file_menu->addMenu(QStringLiteral("Speichern"));
    texts_.remember(save_menu_, 13);
    // The submenu's own action is kept, so update_save_state() can disable both entries below it
    // with one call.
    act_save_menu_ = save_menu_->menuAction();
    act_in_file_ = add(save_menu_, QStringLiteral("in Datei"), 362, &LibraryWindow::save_in_file);
    act_in_project_ = add(save_menu_, QStringLiteral("in Projekt"), 363, &LibraryWindow::save_in_project);
    act_save_as_ = add(file_menu, QStringLiteral("Speichern unter ..."), 364, &LibraryWindow::save_as);

    // The popup of the save button has its own set of actions. activated() therefore has to switch
    // both project entries, while for the save state it is enough to disable the button that opens
    // it.
    save_popup_ = new QMenu(this);
    act_in_file2_ = add(save_popup_, QStringLiteral("in Datei"), 362, &LibraryWindow::save_in_file);
    act_in_project2_ = add(save_popup_, QStringLiteral("in Projekt"), 363, &LibraryWindow::save_in_project);
    act_save_as2_ = add(save_popup_, QStringLiteral("Speichern unter ..."), 364, &LibraryWindow::save_as);
}

void LibraryWindow::add_save_and_close_buttons(QHBoxLayout* panel)
{
    save_ = add_panel_button(panel, QStringLiteral(" Speichern"), 13);
    close_ = add_panel_button(panel, QStringLiteral("Schliessen"), 14);
    connect(save_, &QPushButton::clicked, this, [this] {
        // Centres the popup on the mouse: with a size hint of 160 x 80 and the cursor at 500, 300
        // it opens at 420, 260.
        const QSize s = save_popup_->sizeHint();
        save_popup_->popup(QCursor::pos() - QPoint(s.width() / 2, s.height() / 2));
    });
    connect(close_, &QPushButton::clicked, this, &LibraryWindow::close_window);
}

void LibraryWindow::start_blinking(int ms, const std::function<void()>& tick)
{
    blink_ = new QTimer(this);
    blink_->setInterval(ms);
    connect(blink_, &QTimer::timeout, this, tick);
    // The first tick runs at once, so the label starts in a defined look instead of waiting for
    // the first interval.
    tick();
    blink_->start();
}

void LibraryWindow::row_selected(int r)
{
    selected_ = r;
    sel_->setText(QString::number(r));
}

void LibraryWindow::select_row(int r)
{
    // Rows count from 1. A number outside the table, such as row 1 of an empty one, leaves the
    // selection as it was.
    if (r < 1 || r > model_base_->rowCount()) return;
    const QModelIndex i = model_base_->index_of(r, 1);
    grid_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(i);
    // Called directly because selecting the row that is already current sends no signal, and
    // selected_ and the "Sel" label must agree with `r` even then.
    row_selected(r);
}

// Brings the display in line with the table after its rows have changed. The model is refreshed
// before the selection, because select_row() checks `r` against the model's row count.
void LibraryWindow::redisplay(int r)
{
    BusyCursor busy;
    model_base_->refresh();
    select_row(r);
    act_->setText(QString::number(library_table().counter));
    update_save_state();
}

void LibraryWindow::show_header()
{
    header_->show_texts(library_table().header);
    setWindowTitle(library_table().caption);
}

bool LibraryWindow::after_load(const Result<int>& dropped, const QString& path, const QByteArray& tag, int last_row)
{
    // On failure the reason is shown and the window's display stays untouched.
    if (!dropped) {
        PromptService::message(this, with_reason(port_file_bad_text(path, tag), dropped), kStudioTitle,
                               QMessageBox::Critical);
        return false;
    }
    model_base_->reload();
    show_header();
    redisplay(1);
    // Cleared after the display steps, so a freshly loaded table counts as unchanged and closing
    // it raises no question about saving. The warning about dropped rows follows when the window
    // is already complete.
    library_table().changed = false;
    show_rows_not_loaded(this, path, *dropped, last_row);
    return true;
}

bool LibraryWindow::after_write(const Result<int>& res, const QString& path)
{
    if (!res) {
        show_write_failure(this, path, res.error());
        return false;
    }
    // Saving under another name can alter the caption, so the title is read again from the table.
    setWindowTitle(library_table().caption);
    return true;
}

void LibraryWindow::update_save_state()
{
    // Everything that depends on the mandatory entries is switched here together. The save menu,
    // the save button and the header must have been built before the first call.
    const bool can = library_table().can_save();
    act_save_menu_->setEnabled(can);
    act_save_as_->setEnabled(can);
    save_->setEnabled(can);
    header_->show_save_state(can);
}

void LibraryWindow::after_move(LibraryTable::Move m, int target)
{
    // A move has more outcomes than a flag: a refusal is explained to the user, a completed move
    // selects `target`, and anything else changes nothing on screen.
    if (m == LibraryTable::Move::Refused)
        PromptService::message(this, text(397, QStringLiteral("Halt !!  weitere Verschiebung nicht möglich. (nur in Leerzeilen)")),
                               kStudioTitle, QMessageBox::Critical);
    else if (m == LibraryTable::Move::Moved) redisplay(target);
}

FileCommands& LibraryWindow::files()
{
    // Created at the first save or close, when the window is fully set up, and reused from then
    // on. The settings in t.files are handed over once at that moment.
    if (!files_) {
        LibraryFileTexts t = file_texts();
        t.files.line_break = kCrLf;
        t.files.project_checks = false;
        t.files.closes_once_saved = true;
        files_ = new FileCommands(this, std::move(t.files), file_hooks());
    }
    return *files_;
}

FileCommandHooks LibraryWindow::file_hooks()
{
    FileCommandHooks h;
    // The hooks read the table when they are called, so they see its state at the time of the save
    // and not at the time of their creation. They hold `this` and must not be used after the
    // window is gone.
    h.changed = [this] { return library_table().changed; };
    h.check = [] { return true; }; // the save entries are disabled while the table cannot be saved
    h.write = [this](const QString& path) { return write_file(path); };
    h.caption = [this] { return library_table().caption; };
    h.library_folder = [this] { return library_folder(); };
    h.project_file = [this] {
        // Device 0 with port 0 means the window belongs to no project port, and the empty path
        // says so. activated() uses the same test to switch the project entries.
        return dev_ == 0 && port_ == 0 ? QString() : project_port_file(host_.st.project_folder(), dev_, port_);
    };
    h.library_route = [this] {
        // A table that still needs a name gets a free one from library_file; the others are
        // written over their existing file.
        return library_table().file_save_route() == LibraryFileSave::AutoName ? LibraryRoute::NewName
                                                                               : LibraryRoute::Overwrite;
    };
    h.library_file = [this](const QString& folder) {
        return library_auto_name(folder, library_table().header, file_texts());
    };
    h.no_free_name = [this](const QString&) { return library_no_free_name(library_table().header, file_texts()); };
    h.save_as_start = [this] { return std::pair{library_folder(), library_table().save_as_proposal()}; };
    h.close_question = [this] { return close_question(); };
    h.bring_forward = [this] {
        // Brings this window to the front, so that it is clear which table a question concerns
        // when several are open.
        if (QMdiSubWindow* s = sub_window(); s && s->mdiArea()) s->mdiArea()->setActiveSubWindow(s);
        setFocus();
    };
    return h;
}

CloseQuestion LibraryWindow::close_question()
{
    const LibraryTable& table = library_table();
    const QString lines = kCrLf + kCrLf + QLatin1Char(' ');
    // Translates the table's state into the question FileCommands asks: save under a name, save
    // into the project, or leave without saving because mandatory entries are missing. With
    // nothing to ask, the default CloseQuestion is returned.
    switch (table.close_question()) {
    case LibraryCloseQuestion::SaveAsLibrary: {
        const LibraryFileTexts t = file_texts();
        return {CloseQuestion::SaveAs, file_word() + QStringLiteral(" = ") + table.caption + lines + t.save_format_question,
                t.changed_title, {}};
    }
    case LibraryCloseQuestion::SaveProject:
        return {CloseQuestion::SaveTo,
                text(383, QStringLiteral("System-Ausgang =")) + QLatin1Char(' ') + QString::number(port_) + lines +
                    text(384, QStringLiteral("Sollen diese Daten im Projekt gespeichert werden ?")),
                file_texts().changed_title, table.caption};
    case LibraryCloseQuestion::Mandatory:
        return {CloseQuestion::Leave,
                text(381, QStringLiteral("Es fehlen noch Pflichteintragungen im oberen Fensterbereich !")) + kCrLf +
                    kCrLf + text(382, QStringLiteral("Trotzdem ohne Speicherung schließen ?")),
                table.caption, {}};
    case LibraryCloseQuestion::None: break;
    }
    return {};
}

bool LibraryWindow::save_in_project()
{
    if (!files().save_in_project()) return false;
    // The flag is reached through a member pointer, so the same line serves IR and RS. It is set
    // after a successful save alone and is handed to last_closed when the last window of the kind
    // closes.
    host_.*kind_.saved_into_project = true;
    return true;
}

bool LibraryWindow::save_in_file()
{
    return files().save_in_library();
}

bool LibraryWindow::save_as()
{
    return files().save_as();
}

QMdiSubWindow* LibraryWindow::sub_window() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void LibraryWindow::close_window()
{
    // Closing the sub-window passes the request on to this widget, whose closeEvent() can still
    // refuse it. Without an MDI area the widget closes itself.
    if (QMdiSubWindow* s = sub_window()) s->close();
    else close();
}

int LibraryWindow::window_count() const
{
    return Form_Tag_Anzahl(QString::fromLatin1(kind_.tag));
}

void LibraryWindow::activated()
{
    // The host's callbacks may be unset, so each is tested before the call.
    if (const auto& set = host_.*kind_.counter) set(QString::number(window_count()));
    if (host_.set_info_label) host_.set_info_label(text(kind_.info_text_no, QString::fromUtf8(kind_.info_text)));
    // Either number being non-zero ties the window to a project port. Without one there is nowhere
    // to save in the project and no port to send to, and hiding the send button also turns off
    // Enter in the grid.
    const bool project = dev_ != 0 || port_ != 0;
    act_in_project_->setEnabled(project);
    act_in_project2_->setEnabled(project);
    send_->setVisible(project);
}

void LibraryWindow::Sprachtexte_setzen()
{
    texts_.apply();
}

void LibraryWindow::closeEvent(QCloseEvent* e)
{
    // The question comes before any cleanup, so a refused close leaves the timer running and the
    // window counted.
    if (!files().may_close()) {
        e->ignore();
        return;
    }
    e->accept();
    blink_->stop();
    // A closed window no longer counts as an open window of its kind; the frame's counter says so
    // at once, not only when another window of the kind is activated.
    setProperty("Tag", QString());
    // The tag is already empty here, so this window is not included: closing one of two gives 1,
    // closing the last gives 0. Counting earlier would keep last_closed from ever being called.
    const int left = window_count();
    if (const auto& set = host_.*kind_.counter) set(QString::number(left));
    if (left == 0) {
        if (host_.set_info_label) host_.set_info_label(QStringLiteral(" "));
        if (const auto& closed = host_.*kind_.last_closed) closed(host_.*kind_.saved_into_project);
    }
    // The area activates the next window in creation order: the main window's strip, raised over
    // the title bars of the library windows left open. The one active last comes back instead.
    if (host_.mdi) QTimer::singleShot(0, host_.mdi, [area = host_.mdi] { activate_last_library_window(area); });
}

void LibraryWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Narrower windows keep the last column widths.
    if (pixels_to_twips(width()) - 620 > 8300) set_library_column_widths(grid_, pixels_to_twips(grid_->width()));
}

bool LibraryWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == grid_ && e->type() == QEvent::KeyPress) {
        // The handlers are listed by position: cut, copy, paste, remove, enter. Enter sends the
        // row if the send button is visible, but the key is swallowed either way.
        const bool taken = library_grid_key(static_cast<QKeyEvent*>(e),
                                            {[this] { cut_selected(); }, [this] { copy_selected(); }, [this] { paste_selected(); },
                                             [this] { delete_selected(); }, [this] {
                                                 if (send_->isVisible()) send_selected(); }});
        // A command may have moved the focus elsewhere, for example to a message, so the grid
        // takes it back and the next key works again.
        grid_->setFocus();
        return taken;
    }
    // Other filtered objects are the panel's buttons, which take the focus when the mouse enters
    // them.
    focus_panel_button(watched, e, lower_panel_);
    return QWidget::eventFilter(watched, e);
}

} // namespace kvl
