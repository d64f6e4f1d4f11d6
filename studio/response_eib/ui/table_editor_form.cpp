/*
 * Gives the table editors their common dialog: it builds the widgets, keeps one edited row and
 * turns clicks, keys and buttons into actions on that row. A derived editor supplies the table
 * through virtual methods. Buttons, grid signals and the event filter lead to the same row
 * methods, which change the table through the editor and then have it refresh the rows concerned.
 * Two shared members hold this together: row_, the edited row counted from 1, and filling_, which
 * is on while the code itself changes the fields or the selection. The build order matters: files_
 * must be set before the file menu is built, and the grid, info box and command line must exist
 * before the methods that connect or watch them run.
 */
#include "studio/response_eib/ui/table_editor_form.h"

#include "command_designer/ui/studio_designer.h"
#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/ui/forms.h"
#include "common/ui/input_filters.h"
#include "common/vb_number.h"
#include "studio/events/ui/event_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace kvl {

// Only the window flags and the context reference are set here. The widget pointers stay null
// until the derived editor calls the build methods, and ctx must outlive the window because it is
// not copied.
TableEditorForm::TableEditorForm(ResponseEibContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      ctx_(ctx)
{
}

void TableEditorForm::place_centred(int width_twips, int height_twips)
{
    // The designed size, or what the layout needs where that is more; centred on that size.
    resize(QSize(twips_to_pixels(width_twips), twips_to_pixels(height_twips)).expandedTo(minimumSizeHint()));
    // The available geometry leaves out task bars and docks. The move comes after the resize
    // because it uses the new width and height.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

QVBoxLayout* TableEditorForm::outer_layout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 2, 6, 6);
    outer->setSpacing(3);
    return outer;
}

QGridLayout* TableEditorForm::make_header_grid(QWidget* w)
{
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    return grid;
}

TableEditorForm::Panel TableEditorForm::make_panel(int spacing)
{
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(4, 3, 4, 3);
    box->setSpacing(spacing);
    return {frame, box};
}

void TableEditorForm::mark_changes_of(std::initializer_list<QLineEdit*> lines)
{
    // textChanged also fires when code sets the text, so mark_changed tests filling_. Loading a
    // row or file into these lines outside a fill would mark the table changed.
    for (QLineEdit* e : lines)
        connect(e, &QLineEdit::textChanged, this, [this] { mark_changed(); });
    watch_edits(info_, [this] { mark_changed(); });
}

void TableEditorForm::watch_fields(const QList<QWidget*>& fields, QWidget* above,
                                   std::vector<std::pair<int, std::function<void()>>> line_keys)
{
    for (QWidget* w : fields)
        w->installEventFilter(this);
    // The viewport needs its own filter: a table view gets its mouse events there, and its size is
    // what the column widths depend on.
    grid_->viewport()->installEventFilter(this);
    // The pointers are copied at this moment, so syntax_ and grid_ must already be built. The
    // callbacks look up the method when called, so the editor's overrides run.
    keys_ = {syntax_, grid_, above, [this] { take_over(); }, [this] { load_current_row(); },
             [this] { delete_row(); }, [this] { move_row_up(); }, [this] { move_row_down(); }, std::move(line_keys)};
}

QMenuBar* TableEditorForm::build_file_menu(QVBoxLayout* outer, const FileMenuLayout& layout)
{
    auto* bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    // files_ is used here without a test, so the editor must have made its file commands first.
    // The returned menu_ also holds the popup that the save button opens.
    menu_ = files_->build_menu(bar, texts_, layout);
    connect(menu_.menu, &QMenu::aboutToShow, this, [this] { Anzeige_Tasten(0); });
    return bar;
}

QTableView* TableEditorForm::build_grid(QAbstractItemModel* model)
{
    grid_ = new QTableView(this);
    grid_->setModel(model);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setMinimumHeight(twips_to_pixels(1500));
    // setModel gives the view a new selection model, so this connection must follow it. A later
    // setModel would leave the connection on the old one.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // select_row itself changes the current index; without this test its own signal
                // would call it again. Grid rows count from 0 and table rows from 1, so grid row 4
                // is table row 5.
                if (!filling_ && current.isValid())
                    select_row(current.row() + 1);
            });
    // A click on the row that is already current sends no currentRowChanged, so clicks are passed
    // on separately. A click on another row runs both handlers, the row change first.
    connect(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) { row_clicked(i.row() + 1); });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // The row is selected first because load_current_row takes no row number; by then row_ is
        // the double-clicked row.
        select_row(i.row() + 1);
        load_current_row();
    });
    return grid_;
}

QPlainTextEdit* TableEditorForm::make_info_box(QWidget* parent, int max_chars)
{
    info_ = new QPlainTextEdit(parent);
    info_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the box for the next field instead of putting a tab character into the text.
    info_->setTabChangesFocus(true);
    new TextLimit(info_, max_chars);
    return info_;
}

QVBoxLayout* TableEditorForm::make_info_labels(QWidget* parent, const QString& limit_caption)
{
    auto* labels = new QVBoxLayout;
    labels->addWidget(texts_.label(QStringLiteral("Infotext"), 356, parent));
    labels->addWidget(texts_.label(limit_caption, 357, parent));
    labels->addStretch();
    return labels;
}

QPushButton* TableEditorForm::make_save_button(QWidget* parent)
{
    btn_save_ = plain_button(QStringLiteral("Speichern"), parent);
    texts_.remember(btn_save_, 13);
    // menu_ is read at the click and not here, so the button may be made before the file menu is
    // built.
    connect(btn_save_, &QPushButton::clicked, this, [this] { pop_up_save_menu(menu_.popup); });
    return btn_save_;
}

QLineEdit* TableEditorForm::make_command_line(QWidget* parent, int max_length)
{
    syntax_ = new QLineEdit(parent);
    syntax_->setMaxLength(max_length);
    QFont bold = syntax_->font();
    bold.setBold(true);
    syntax_->setFont(bold);
    QPalette pal = syntax_->palette();
    pal.setColor(QPalette::Text, QColor(0xff, 0, 0));
    pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xe0));
    syntax_->setPalette(pal);
    select_all_on_focus(syntax_);
    return syntax_;
}

void TableEditorForm::add_row_buttons(QWidget* parent, QHBoxLayout* row)
{
    // Each button shows its text and its key.
    auto button = [&](const QString& caption, int text_no, const QString& key) {
        QPushButton* b = plain_button(caption, parent);
        // The text arrives without its key and the key is added here: "Löschen" with key F6
        // becomes "Löschen (F6)". The lambda keeps its own copy of key because it outlives this
        // call.
        texts_.remember_custom(text_no, [b, key](const QString& t) { b->setText(t + QStringLiteral(" (") + key + ')'); });
        return b;
    };
    btn_take_ = button(QStringLiteral("Übernehmen  (F5)"), 450, QStringLiteral("F5"));
    btn_designer_ = button(QStringLiteral("Protokoll-Designer Hilfe  (F10)"), 150, QStringLiteral("F10"));
    btn_delete_ = button(QStringLiteral("Löschen  (F6)"), 369, QStringLiteral("F6"));
    btn_up_ = button(QStringLiteral("nach oben (F7)"), 453, QStringLiteral("F7"));
    btn_down_ = button(QStringLiteral("nach unten  (F8)"), 454, QStringLiteral("F8"));
    for (QPushButton* b : {btn_take_, btn_designer_, btn_delete_, btn_up_, btn_down_}) {
        // The buttons keep their place while hidden, so the row does not jump.
        QSizePolicy sp = b->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        b->setSizePolicy(sp);
        row->addWidget(b);
    }
    connect(btn_take_, &QPushButton::clicked, this, [this] { take_over(); });
    connect(btn_designer_, &QPushButton::clicked, this, [this] { open_designer(); });
    connect(btn_delete_, &QPushButton::clicked, this, [this] { delete_row(); });
    connect(btn_up_, &QPushButton::clicked, this, [this] { move_row_up(); });
    connect(btn_down_, &QPushButton::clicked, this, [this] { move_row_down(); });
}

void TableEditorForm::add_row_indicator(QWidget* parent, QHBoxLayout* row, const QString& first_row)
{
    row->addWidget(texts_.label(QStringLiteral("Zeile ="), 451, parent));
    row_label_ = new QLabel(first_row, parent);
    row_label_->setMinimumWidth(twips_to_pixels(500));
    row->addWidget(row_label_);
    auto_row_ = texts_.check_box(QStringLiteral("autom. Tabelle"), 452, parent);
    auto_row_->setChecked(true);
    row->addWidget(auto_row_);
}

void TableEditorForm::format_grid(int row_height_twips)
{
    QFont f = grid_->font();
    f.setPointSizeF(8.25);
    f.setBold(false);
    grid_->setFont(f);
    QHeaderView* head = grid_->horizontalHeader();
    // Leaves room for two lines of heading text plus 6 pixels, even where the font is taller than
    // the designed height allows.
    head->setMinimumHeight(qMax(twips_to_pixels(520), 2 * QFontMetrics(head->font()).height() + 6));
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setHighlightSections(false);
    grid_->verticalHeader()->setDefaultSectionSize(
        qMax(twips_to_pixels(row_height_twips), QFontMetrics(f).height() + 3));
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    size_columns();
    // The empty fill changes no data; it is run for what refill does afterwards, scrolling to the
    // top and selecting row 1.
    refill([] {});
}

void TableEditorForm::size_grid_columns(int first, const GridColumns& c)
{
    const double w = pixels_to_twips(grid_->viewport()->width());
    // Shares out the width left after the fixed columns. With w = 9000, taken = 3000, whole = 10
    // and part = 4 the column gets 6000 / 10 * 4 = 2400 twips, then converted to pixels. A
    // viewport narrower than taken gives a negative share, which the lower bound turns into 20
    // pixels. whole must not be 0.
    auto share = [&](int part) { return qMax(20, twips_to_pixels(std::nearbyint((w - c.taken) / c.whole * part))); };
    grid_->setColumnWidth(0, first);
    grid_->setColumnWidth(1, share(c.name_part));
    grid_->setColumnWidth(2, twips_to_pixels(c.middle));
    grid_->setColumnWidth(3, share(c.event_part));
    for (int col = 4; col <= c.last; ++col)
        grid_->setColumnWidth(col, twips_to_pixels(c.value));
}

void TableEditorForm::refill(const std::function<void()>& fill)
{
    // While this is on, changed fields do not mark the table and row changes in the grid are
    // ignored. fill must not call select_row, which switches the flag off when it ends.
    filling_ = true;
    fill();
    grid_->scrollToTop();
    filling_ = false;
    select_row(1);
}

bool TableEditorForm::write_table(const QString& target, const std::function<Result<int>()>& write,
                                  const std::function<void(const Result<int>&)>& report)
{
    // The lambda limits the life of busy: it is destroyed before report runs, so a message shown
    // there does not appear under the busy cursor.
    const Result<int> w = [&] {
        BusyCursor busy;
        return write();
    }();
    if (!w) {
        report(w);
        return false;
    }
    mark_saved(target);
    return true;
}

void TableEditorForm::warn_dropped_rows(const QString& path, int dropped, int limit, const QString& why)
{
    if (dropped <= 0)
        return;
    // The path is joined on outside the arg calls, so a "%1" in a file name is not taken for a
    // place marker. With dropped = 3, limit = 250 and an empty why the text reads "3
    // Tabellenzeile(n) nach Zeile 250 wurden nicht geladen."
    PromptService::message(this,
                           text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) +
                               QStringLiteral("\"\n\n") +
                               QStringLiteral("%1 Tabellenzeile(n) nach Zeile %2 wurden nicht geladen%3. Beim Speichern "
                                              "fehlen sie in der Datei.")
                                   .arg(dropped)
                                   .arg(limit)
                                   .arg(why),
                           kStudioTitle, QMessageBox::Warning);
}

std::pair<QString, QString> TableEditorForm::save_as_place(bool full_path, const QString& preset,
                                                          const QString& folder)
{
    return full_path ? std::pair{Pfad_aus_Dateipfad(preset), Dateiname_aus_Pfad(preset)}
                     : std::pair{trim_blanks(folder), preset};
}

QString TableEditorForm::no_free_version_text(int last_version, const QString& base, const QString& folder)
{
    // base and folder go in with one arg call, which replaces both markers in a single pass. With
    // two calls, a base containing "%3" would have the folder put into it.
    return QStringLiteral("Keine freie Versionsnummer (0 bis %1) für \"%2\" in \"%3\": nichts gespeichert !")
        .arg(last_version)
        .arg(base, folder);
}

void TableEditorForm::run_designer(int width, bool skip_blank)
{
    // Without a designer, or while the shared one is already running, the call does nothing and
    // leaves the focus where it is.
    if (!ctx_.designer || ctx_.designer->busy())
        return;
    const QString line = ctx_.designer->run(syntax_->text(), ctx_.project_folder(), width);
    // An empty answer keeps the old command line. With skip_blank an answer of blanks alone counts
    // as empty too; without it, such an answer replaces the line.
    if (!(skip_blank ? trim_blanks(line) : line).isEmpty())
        syntax_->setText(line);
    syntax_->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Rows.

void TableEditorForm::select_row(int row)
{
    // A row outside the table is ignored and the old selection stays, so row_ changes only to rows
    // that in_table accepts.
    if (!in_table(row))
        return;
    row_ = row;
    row_label_->setText(QString::number(row));
    // Setting the current index sends currentRowChanged, whose handler would call select_row
    // again. The flag is set to false afterwards, not back to its former value.
    filling_ = true;
    grid_->setCurrentIndex(grid_->model()->index(row - 1, 1));
    grid_->selectRow(row - 1);
    filling_ = false;
}

void TableEditorForm::delete_row()
{
    if (!has_rows())
        return;
    // row_ stays the same, so the edited position does not move and only this row is reported as
    // changed.
    remove_from_table(row_);
    rows_changed(row_, row_);
}

void TableEditorForm::move_row_up()
{
    move_row(true);
}

void TableEditorForm::move_row_down()
{
    move_row(false);
}

void TableEditorForm::move_row(bool up)
{
    if (!has_rows())
        return;
    const int from = row_;
    const int to = move_in_table(from, up);
    // The range is passed with the lower row first, whichever way the row moved: from 5 up to 4
    // reports 4 to 5, then row 4 becomes the edited one. If the row could not move and to equals
    // from, the range is that single row.
    rows_changed(qMin(from, to), qMax(from, to));
    select_row(to);
}

// ---------------------------------------------------------------------------------------------
// Window events.

bool TableEditorForm::eventFilter(QObject* watched, QEvent* e)
{
    // Viewport events are handled first and never reach the focus and key handling below. The
    // editor may take an event by returning true; a resize is only noted and still goes on to the
    // view.
    if (watched == grid_->viewport()) {
        if (grid_event(e))
            return true;
        if (e->type() == QEvent::Resize)
            size_columns();
        return false;
    }
    if (e->type() == QEvent::FocusIn) {
        // Back from a context menu, the caret and selection stay where the menu found them.
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            focus_entered(watched);
        // Runs for each focus change, also on return from a context menu, so the buttons match the
        // field that now has the focus.
        Anzeige_Tasten(command_line_area(watched, keys_));
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    // The editor's own keys come first, and the shared command-line keys are tried only if it
    // declines. A result of true keeps the key from the field itself.
    return key_pressed(watched, k) || command_line_key(watched, k, keys_);
}

void TableEditorForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The columns are fitted before the file is taken over. Qt also sends a show event when a
    // minimised window is restored, so take_handover can run more than once and has to cope with
    // having nothing left to read.
    size_columns();
    take_handover();
}

void TableEditorForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    size_columns();
}

void TableEditorForm::reject()
{
    // QDialog calls reject for Escape and would hide the window without a close event. Going
    // through close() gives Escape the same path as the window's close button.
    close();
}

// Reached once the file commands let the window close.
void TableEditorForm::closeEvent(QCloseEvent* e)
{
    // The base handler is not called because it would call reject, which here calls close again.
    // done hides the dialog, sets its result and ends a modal exec loop.
    e->accept();
    done(QDialog::Rejected);
}

} // namespace kvl
