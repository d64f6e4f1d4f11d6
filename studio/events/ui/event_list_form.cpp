/*
 * Shows one system's macro or e-mail files in a list, turns the selected entry into a file name
 * and an event number, and prints the list. One class serves both kinds, with a Config record
 * picked by kind_ supplying texts, file extension and settings prefix. The constructor makes the
 * widgets first, because restoring the placement, applying the texts and filling the list all work
 * on them. entries_ keeps the scan result and shown_ the same entries in display order, so a list
 * row is also an index into shown_. Selecting an entry sets select_name_ and the number in the
 * shared EventsState at once; cancelling empties the name but leaves that number.
 */
#include "studio/events/ui/event_list_form.h"

#include "common/ini_file.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/editor_support.h"
#include "common/ui/print_canvas.h"
#include "common/ui/print_setup.h"
#include "common/vb_number.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kvl {

// The two tables in config() fill this by position, so a new field needs a value at the same place
// in both. Each text stands next to its number: the number is what the text registry and text()
// look up, the German text is the start value or default.
struct EventListForm::Config {
    QString extension;  // "mac" / "cml"
    QString key_prefix; // "MacList_" / "EmailList_"
    int caption_no;     // window caption
    QString caption;
    int prompt_no; // Label1
    QString prompt;
    int by_name_no;
    QString by_name;
    int by_number_no;
    QString by_number;
    QString placeholder;
    int title_no; // print-out title
    QString title;
    bool ok_needs_choice; // ok hides only when an entry is selected
    // An invalid colour, as in the e-mail table, leaves the list with the normal palette.
    QColor list_colour;
};

namespace {

// Used when no positive size is stored. At 96 dpi a pixel is 15 twips, so the default is 455
// pixels wide and 333 high, and the minimum height is 134.
constexpr int kDefaultHeight = 4995; // twips
constexpr int kDefaultWidth = 6825;
constexpr int kMinHeight = 2010;
const QString kSection = QStringLiteral("STUDIO_OPTIONS");

// Draws list entries with their Tab as a column: the number left, the name at a fixed stop.
class TabColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style paints the item with its text removed, which gives background, selection and focus
    // frame; the text is then drawn over it in one or two pieces.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString text = o.text;
        // The text was copied before this; left in the option, the style would draw it as well,
        // under the columns.
        o.text.clear();
        const QWidget* w = o.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, w).adjusted(2, 0, -2, 0);
        // The view uses one painter for its items, so the font and pen set here must not reach the
        // next one.
        p->save();
        p->setFont(o.font);
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // The placeholder entry has no Tab and is drawn as a single piece.
        if (tab < 0) {
            p->drawText(r, flags, text);
        } else {
            // The stop is measured from a five-digit sample in the item's font, not from the
            // number itself, so names line up in rows with short and long numbers. With
            // "(7)\tLicht" tab is 3: "(7)" goes to the left edge and "Licht", from position 4, to
            // the stop.
            const int stop = o.fontMetrics.horizontalAdvance(QStringLiteral("(00000)  "));
            p->drawText(r, flags, text.left(tab));
            p->drawText(r.adjusted(stop, 0, 0, 0), flags, text.mid(tab + 1));
        }
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Measured without the name field's padding.
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        const QString text = trim_blanks(o.text);
        // Uses the same sample text as paint(). If the two differed, the width the list scrolls
        // over would no longer match what is drawn.
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        const int width = tab < 0 ? o.fontMetrics.horizontalAdvance(text)
                                  : o.fontMetrics.horizontalAdvance(QStringLiteral("(00000)  ")) +
                                        o.fontMetrics.horizontalAdvance(text.mid(tab + 1));
        // The 8 pixels cover the inset of 2 on each side that paint() takes, with 4 to spare. The
        // height stays that of the base class.
        return QSize(width + 8, QStyledItemDelegate::sizeHint(option, index).height());
    }
};

} // namespace

// Both tables are built once, on the first call, and live until the program ends, so callers may
// hold the reference. kind_ must be set before the first use, which the constructor's initialiser
// list does ahead of build().
const EventListForm::Config& EventListForm::config() const
{
    static const Config macro{QStringLiteral("mac"),
                              QStringLiteral("MacList_"),
                              68,
                              QStringLiteral("Makros :"),
                              350,
                              QStringLiteral("zur Bearbeitung, System-Makro aus nachfolgender Liste auswählen"),
                              1087,
                              QStringLiteral("Makro-Namen"),
                              1088,
                              QStringLiteral("Makro-Nummer"),
                              QStringLiteral("<<-keine Macro-Dateien vorhanden->>"),
                              219,
                              QStringLiteral("System-Makros"),
                              true,
                              QColor(0xff, 0xff, 0xe0)};
    static const Config email{QStringLiteral("cml"),
                              QStringLiteral("EmailList_"),
                              69,
                              QStringLiteral("Emails :"),
                              351,
                              QStringLiteral("zur Bearbeitung, System-Email aus nachfolgender Liste auswählen"),
                              1091,
                              QStringLiteral("Email-Namen"),
                              1092,
                              QStringLiteral("Email-Nummer"),
                              QStringLiteral("<<-keine Email-Dateien vorhanden->>"),
                              221,
                              QStringLiteral("Elektronische Post (Email)"),
                              false,
                              QColor()};
    return kind_ == Kind::Macro ? macro : email;
}

EventListForm::EventListForm(Kind kind, EventsContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      kind_(kind), ctx_(ctx)
{
    build();
    load_settings();
    Sprachtexte_setzen();
    make_listing();
}

// The menu actions are children of the window and are deleted only by the base class destructor,
// so save_settings() can still ask by_name_ for its tick.
EventListForm::~EventListForm()
{
    save_settings();
}

// Puts the kind's prefix before a settings name: "Top" becomes "MacList_Top" or "EmailList_Top".
// Both windows can thus share one section without overwriting each other's values.
QString EventListForm::key(const char* name) const
{
    return config().key_prefix + QLatin1String(name);
}

// Each widget starts with its German text and is remembered with its text number;
// Sprachtexte_setzen() later goes through what was remembered here.
void EventListForm::build()
{
    const Config& cfg = config();
    setObjectName(kind_ == Kind::Macro ? QStringLiteral("MAC_ListForm") : QStringLiteral("email_ListForm"));
    setWindowTitle(cfg.caption);
    texts_.remember_title(this, cfg.caption_no);
    setMinimumHeight(twips_to_pixels(kMinHeight));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 6);
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    print_ = bar->addAction(QStringLiteral("Drucken"));
    texts_.remember(print_, 889);
    QMenu* sort = bar->addMenu(QStringLiteral("Sortieren nach"));
    texts_.remember(sort, 1086);
    by_name_ = sort->addAction(cfg.by_name);
    texts_.remember(by_name_, cfg.by_name_no);
    by_number_ = sort->addAction(cfg.by_number);
    texts_.remember(by_number_, cfg.by_number_no);
    // The two actions are in no exclusive group, and a click toggles the one that was hit. fill()
    // therefore sets both ticks afresh, which also restores the tick when the current order is
    // clicked again.
    for (QAction* a : {by_name_, by_number_})
        a->setCheckable(true);
    connect(print_, &QAction::triggered, this, [this] { print_command(); });
    connect(by_name_, &QAction::triggered, this, [this] { sort_by(ListOrder::Name); });
    connect(by_number_, &QAction::triggered, this, [this] { sort_by(ListOrder::Number); });

    prompt_ = new QLabel(cfg.prompt, this);
    texts_.remember(prompt_, cfg.prompt_no);
    outer->addWidget(prompt_);
    list_ = new QListWidget(this);
    // The list does not take ownership of a delegate; the parent given here deletes it.
    list_->setItemDelegate(new TabColumnDelegate(list_));
    if (cfg.list_colour.isValid()) {
        QPalette pal = list_->palette();
        pal.setColor(QPalette::Base, cfg.list_colour);
        list_->setPalette(pal);
    }
    outer->addWidget(list_, 1);
    nr_label_ = new QLabel(this);
    QFont small = nr_label_->font();
    small.setPointSizeF(7);
    nr_label_->setFont(small);
    nr_label_->setStyleSheet(QStringLiteral("color: grey"));

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("ok"), this);
    texts_.remember(ok_, 60);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    texts_.remember(cancel_, 61);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the list
    // would then press one of them.
    for (QPushButton* b : {ok_, cancel_})
        b->setAutoDefault(false);
    buttons->addWidget(nr_label_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    outer->addLayout(buttons);

    // A choice is a selected entry (by click or keys), not the current entry a focus brings.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // Clearing and refilling the list can raise this signal too; filling_ keeps that from
        // counting as a choice.
        const QList<QListWidgetItem*> sel = list_->selectedItems();
        if (!filling_ && !sel.isEmpty())
            entry_chosen(list_->row(sel.first()));
    });
    // A click on the entry already selected changes no selection, so it is handled here. A click
    // that does change it runs entry_chosen() twice, with the same result.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { entry_chosen(list_->row(it)); });
    // The entry is taken over before the dialog closes. On the placeholder entry_chosen() empties
    // the name, so the window closes without a choice.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        entry_chosen(list_->row(it));
        accept();
    });
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void EventListForm::load_settings()
{
    const QString ini = ctx_.ini_file;
    auto value = [&](const char* name) { return Val(INI_lesen(ini, kSection, key(name))); };
    const double h = value("Height");
    const double w = value("Width");
    // A stored height below the minimum is raised to it: 1500 twips become 2010.
    resize(twips_to_pixels(w > 0 ? w : kDefaultWidth), qMax(twips_to_pixels(h > 0 ? h : kDefaultHeight),
                                                            twips_to_pixels(kMinHeight)));
    const double top = value("Top");
    const double left = value("Left");
    QRect screen_area(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        screen_area = s->availableGeometry();
    // The size must be set before this, since centring uses width() and height(). On a 1024 x 768
    // area a window of 455 x 333 pixels goes to x = 511 - 227 = 284 and y = 383 - 166 = 217. A
    // stored position of 0 or less also leads to centring.
    const int x = left > 0 ? twips_to_pixels(left) : screen_area.center().x() - width() / 2;
    const int y = top > 0 ? twips_to_pixels(top) : screen_area.center().y() - height() / 2;
    move(x, y);
}

// The flag is set ahead of the window state check, so the first call settles the matter even when
// it writes nothing.
void EventListForm::save_settings()
{
    if (saved_)
        return;
    saved_ = true;
    // In these states position and size are not those of the normal window, and writing them would
    // replace the placement worth restoring. The order is not written then either.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    auto twips = [](int px) { return number_text_single(float(pixels_to_twips(px))); };
    // Sortby is 0 for names and 1 for numbers; make_listing() reads it back as zero or non-zero.
    ini_write_keys(ctx_.ini_file, kSection,
                   {{key("Top"), twips(pos().y())},
                    {key("Left"), twips(pos().x())},
                    {key("Height"), twips(height())},
                    {key("Width"), twips(width())},
                    {key("Sortby"), by_name_->isChecked() ? QStringLiteral("0") : QStringLiteral("1")}});
}

void EventListForm::Sprachtexte_setzen()
{
    texts_.apply();
}

// Scans the project folder again and shows the result in the stored order, or a placeholder when
// there is none.
void EventListForm::make_listing()
{
    {
        // The block ends the busy cursor's lifetime as soon as the scan is done.
        BusyCursor busy;
        const QString prefix = device_prefix(ctx_.events.Makro_System_Nr);
        entries_ = kind_ == Kind::Macro ? scan_macro_files(ctx_.project_folder(), prefix)
                                        : scan_email_files(ctx_.project_folder(), prefix);
    }
    // With shown_ empty and ok disabled, entry_chosen() turns down the placeholder row, so its
    // text can never be handed back as a file name.
    if (entries_.isEmpty()) {
        filling_ = true;
        list_->clear();
        shown_.clear();
        list_->addItem(config().placeholder);
        filling_ = false;
        ok_->setEnabled(false);
        by_name_->setChecked(false);
        by_number_->setChecked(false);
        return;
    }
    ok_->setEnabled(true);
    const bool by_number = Val(INI_lesen(ctx_.ini_file, kSection, key("Sortby"))) != 0;
    fill(by_number ? ListOrder::Number : ListOrder::Name);
}

// list_ and shown_ are filled in the same loop and must stay in step, because entry_chosen() looks
// up a row of one in the other.
void EventListForm::fill(ListOrder order)
{
    filling_ = true;
    list_->clear();
    shown_.clear();
    for (const EventFileEntry& e : in_order(entries_, order)) {
        list_->addItem(list_entry_text(e, order));
        shown_.push_back(e);
    }
    // The new list starts without current row or selection. This happens before filling_ drops, so
    // the reset is not taken for a choice.
    list_->setCurrentRow(-1);
    list_->clearSelection();
    filling_ = false;
    nr_label_->clear();
    by_name_->setChecked(order == ListOrder::Name);
    by_number_->setChecked(order == ListOrder::Number);
}

void EventListForm::sort_by(ListOrder order)
{
    // The click has already toggled the action, so its tick is taken away again: a list without
    // files has no order.
    if (entries_.isEmpty()) {
        by_name_->setChecked(false);
        by_number_->setChecked(false);
        return;
    }
    fill(order);
}

// Turns a list row into the file name and the number for ctx_.events. A row that stands for no
// file empties the name and leaves the number alone.
void EventListForm::entry_chosen(int row)
{
    if (!ok_->isEnabled() || row < 0 || row >= int(shown_.size())) {
        select_name_.clear();
        return;
    }
    const EventFileEntry& e = shown_[size_t(row)];
    const QString prefix = device_prefix(ctx_.events.Makro_System_Nr);
    select_name_ = e.file_name;
    qint16 nr = kNoFreeNumber;
    // A file named by the system's own scheme keeps its number: "<dev>_12" gives 12. Another name
    // has no number to keep and gets the first free one, or kNoFreeNumber when all are taken.
    if (is_numbered_event_file(e.file_name, prefix, config().extension)) {
        nr = qint16(e.number);
    } else {
        // The e-mail list was scanned by Makro_System_Nr, but the free number is sought for
        // Email_System_Nr, so callers set both to the same device.
        const qint16 dev = kind_ == Kind::Macro ? ctx_.events.Makro_System_Nr : ctx_.events.Email_System_Nr;
        if (const std::optional<int> free = first_free_number(ctx_.project_folder(), dev, config().extension))
            nr = qint16(*free);
    }
    if (kind_ == Kind::Macro)
        ctx_.events.Makro_Nr = nr;
    else
        ctx_.events.Email_Nr = nr;
    // This is the entry's own number, which need not be the one just stored when the file is not
    // named by the scheme.
    nr_label_->setText(QString::number(e.number));
}

// For macros ok does nothing until an entry is selected; for e-mails it closes the window even
// without a selection.
void EventListForm::ok_clicked()
{
    if (config().ok_needs_choice && list_->selectedItems().isEmpty())
        return;
    accept();
}

// The name is emptied before the dialog ends, because callers look at select_name() and not at the
// result of exec().
void EventListForm::reject()
{
    select_name_.clear();
    QDialog::reject();
}

void EventListForm::print_command()
{
    if (!run_print_setup(ctx_.print, this))
        return;
    // Lets the windows repaint where the setup dialog was, before printing keeps the event loop
    // waiting.
    QApplication::processEvents();
    print_list();
}

// Used by print_list() for the first page and by the canvas callback for later ones. Page 2 of
// project "Haus", system 3, reads "Haus", "System : 3" and "(Seite 2)" with wide gaps between.
QString EventListForm::page_header(int page) const
{
    return trim_blanks(ctx_.project_name) + QStringLiteral("       System : ") +
           QString::number(ctx_.events.Makro_System_Nr) + QStringLiteral("            (") +
           text(1015, QStringLiteral("Seite")) + QLatin1Char(' ') + QString::number(page) + QLatin1Char(')');
}

void EventListForm::print_list()
{
    const Config& cfg = config();
    PrintCanvas c(ctx_.print, this);
    if (!c.begin())
        return;
    const QString family = PrintCanvas::kDefaultFamily;
    c.set_font(family, 8);
    c.print_line();
    c.set_font(family, 18, true);
    c.print(QStringLiteral("Kavelo ") + text(cfg.title_no, cfg.title));
    c.set_font(family, 12, true);
    c.print_line(QStringLiteral(" "));
    c.print(page_header(c.page()));
    c.set_font(family, 8);
    c.print_line(QStringLiteral(" "));
    // The sub-title, the rule and the first row are placed from this height in millimetres: at y0
    // = 30 the rule is at 35 and the first row at 37.
    const int y0 = c.y_mm();
    c.set_font(family, 12, true);
    c.text_at(0, y0, text(cfg.title_no, cfg.title) + QLatin1Char(' ') + (by_name_->isChecked() ? text(1089, QStringLiteral("sortiert nach: Namen")) : text(1090, QStringLiteral("sortiert nach: Nummer"))));
    c.line(0, y0 + 5, 190, y0 + 5);
    // Set after the first page got its heading above, so it serves the pages that follow. The
    // canvas is local to this method, so the captured this outlives it.
    c.set_page_header([this, family](PrintCanvas& p) {
        p.set_font(family, 12, true);
        p.print(page_header(p.page()));
    });

    double y = y0 + 7;
    for (int i = 0; i < list_->count(); ++i) {
        if (i > 0) {
            // Each row starts 1 mm below where the last one ended. After a page break the count
            // restarts at 15 mm, which leaves room for the page header.
            y = c.y_mm() + 1;
            if (c.break_page_if_due(y))
                y = 15;
        }
        // Set again for each row, since a page break may have run the header callback, which
        // switches to 12 point bold.
        c.set_font(family, 10);
        const QString entry = trim_blanks(list_->item(i)->text());
        const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
        c.move_to(0, y);
        if (tab < 0) {
            c.print_line(entry);
        } else {
            // The number is printed without ending the line, then the name at 20 mm on the same
            // height; only print_line() moves on, and y_mm() then gives the next row's start.
            c.print(entry.left(tab));
            c.move_to(20, y);
            c.print_line(entry.mid(tab + 1));
        }
    }
    c.end_doc();
}

// ---------------------------------------------------------------------------------------------

MAC_ListForm::MAC_ListForm(EventsContext& ctx, QWidget* parent)
    : EventListForm(Kind::Macro, ctx, parent) { }

email_ListForm::email_ListForm(EventsContext& ctx, QWidget* parent)
    : EventListForm(Kind::Email, ctx, parent) { }

} // namespace kvl
