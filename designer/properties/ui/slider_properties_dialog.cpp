/*
 * Edits one slider: its name, geometry and switches, one command for each value, and the pictures
 * of track and knob. The constructor builds the widgets, then load copies the record into slider_,
 * the fields and the table model. Edits stay in the widgets and in model_ until ok, which waits
 * for pastes still under way, has the pictures written, and in finish_ok updates the record, the
 * tree and the open windows. In the picture arrays index 0 is the track and 1 the knob, while the
 * preview widgets are indexed by direction, vertical first.
 */
#include "designer/properties/ui/slider_properties_dialog.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/program_info.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/picture_library.h"
#include "common/ui/editor_support.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/command_designer_call.h"
#include "designer/properties/ui/element_windows.h"
#include "common/ui/clipboard_picture.h"
#include "designer/properties/ui/picture_on_the_way.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvl {

namespace {

// The value table at its designed height where the screen has room, lower where it has not: its
// rows scroll in it, and the dialog's buttons stay in view.
class ValueTable : public QTableWidget {
public:
    ValueTable(int rows, int columns, int designed_height, QWidget* parent)
        : QTableWidget(rows, columns, parent), designed_height_(designed_height)
    {
    }
    QSize sizeHint() const override { return {QTableWidget::sizeHint().width(), designed_height_}; }

private:
    int designed_height_;
};

} // namespace

// The picture callback captures the dialog while it is still under construction, so it may run
// only once build has created the previews. load must follow build as well, because it writes
// straight into the widgets.
Design_Leveler_Eigenschaften::Design_Leveler_Eigenschaften(PropertyContext& context, const QString& id_str,
                                                           QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      ctx_(context), id_str_(trim_blanks(id_str)),
      pictures_(std::make_unique<PictureRows>(this, [this](int kind) { show_preview(kind); })),
      pastes_{std::make_unique<ClipboardPaste>(this), std::make_unique<ClipboardPaste>(this)}
{
    setWindowTitle(QStringLiteral("Pegelregler-Eigenschaften"));
    texts_.remember_title(this, 852);
    build();
    if (layout())
        adjustSize();
    centre_on_screen(this, 0);
    Sprachtexte_setzen();
    load();
}

Design_Leveler_Eigenschaften::~Design_Leveler_Eigenschaften() = default;

void Design_Leveler_Eigenschaften::build()
{
    auto* outer = new QVBoxLayout(this);
    build_fields(outer);
    build_value_table(outer);
    build_command_editor(outer);
    build_pictures(outer);

    std::tie(ok_, cancel_) = add_closing_buttons(texts_, outer, QStringLiteral("ok"), this);
    // The layout sets both limits of the dialog's size, so the dialog stays within the height
    // range given to the value table.
    outer->setSizeConstraint(QLayout::SetMinAndMaxSize);

    // Enter walks from the name through width, height, left and top to the command field.
    enter_moves_focus(name_, resolution_[0]);
    for (int i = 0; i < 3; ++i)
        enter_moves_focus(resolution_[size_t(i)], resolution_[size_t(i + 1)]);
    enter_moves_focus(resolution_[3], command_);
    // The name field is watched for its focus alone: show_buttons_for then matches neither the
    // command field nor the table and hides the buttons of both.
    for (QWidget* w : {static_cast<QWidget*>(table_), static_cast<QWidget*>(command_), static_cast<QWidget*>(name_),
                       static_cast<QWidget*>(take_)})
        w->installEventFilter(this);

    // clicked comes from the user's action and not from setChecked, so filling the boxes in load
    // does not run this rule over the stored jump lock.
    connect(active_, &QCheckBox::clicked, this, [this](bool on) {
        const JumpLockState j = jump_lock_after_active(on);
        jump_->setChecked(j.checked);
        jump_->setEnabled(j.enabled);
    });
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Row -1 means that no cell is current. filling_ marks changes the dialog makes itself,
        // which must not feed back into the model.
        if (filling_ || row < 0)
            return;
        model_.set_active(row);
        active_row_label_->setText(QString::number(model_.active()));
        // A click in the value column is sent on to the command column of the same row.
        // select_active_row sets filling_, so that second change does not come back here.
        if (column != 1)
            select_active_row();
    });
    // The click that starts the double click has already made the row active, so the cell's own
    // position is not needed.
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { command_->setText(model_.row(model_.active())); });
    connect(designer_, &QPushButton::clicked, this, &Design_Leveler_Eigenschaften::protocol_designer);
    connect(take_, &QPushButton::clicked, this, &Design_Leveler_Eigenschaften::take_line);
    connect(clear_, &QPushButton::clicked, this, &Design_Leveler_Eigenschaften::clear_row);
    connect(up_, &QPushButton::clicked, this, &Design_Leveler_Eigenschaften::move_up);
    connect(down_, &QPushButton::clicked, this, &Design_Leveler_Eigenschaften::move_down);
    // The check set in build_command_editor came before this connection and does not reach the
    // model, which begins with its own value.
    connect(auto_, &QCheckBox::toggled, this, [this](bool on) { model_.auto_advance = on; });
    connect(ok_, &QPushButton::clicked, this, &Design_Leveler_Eigenschaften::ok_clicked);
}

// Name, ID, size and the switches.
void Design_Leveler_Eigenschaften::build_fields(QVBoxLayout* outer)
{
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    grid->addWidget(numbered_label(texts_, QStringLiteral("Name :"), 161, this, {}, QStringLiteral(" :")), 0, 0);
    name_ = text_field(this, 60, 3600);
    grid->addWidget(name_, 0, 1, 1, 3);
    auto* id_row = new QHBoxLayout;
    auto* id_caption = new QLabel(QStringLiteral("ID="), this);
    id_label_ = new QLabel(this);
    for (QLabel* l : {id_caption, id_label_})
        l->setStyleSheet(QStringLiteral("color: grey;"));
    id_row->addWidget(id_caption);
    id_row->addWidget(id_label_);
    id_row->addStretch();
    grid->addLayout(id_row, 0, 4);

    resolution_ = add_size_rows(texts_, grid, 1, QStringLiteral("Regler-Größe"), 853, this);
    // These four values last until load, which replaces them with those of the slider record.
    resolution_[0]->setText(QStringLiteral("800"));
    resolution_[1]->setText(QStringLiteral("600"));
    resolution_[2]->setText(QStringLiteral("0"));
    resolution_[3]->setText(QStringLiteral("0"));

    auto* flags = new QHBoxLayout;
    active_ = texts_.check_box(QStringLiteral("Bedienungsaktivität"), 820, this);
    jump_ = texts_.check_box(QStringLiteral("Sprung-Sperre"), 856, this);
    flags->addWidget(active_);
    flags->addWidget(jump_);
    flags->addSpacing(20);
    flags->addWidget(numbered_label(texts_, QStringLiteral("Status"), 592, this));
    status_ = new QComboBox(this);
    flags->addWidget(status_);
    flags->addStretch();
    outer->addLayout(flags);
}

// The value table.
void Design_Leveler_Eigenschaften::build_value_table(QVBoxLayout* outer)
{
    table_ = new ValueTable(LevelCommandTable::kRows, 2, twips_to_pixels(3400), this);
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place. Commands change in model_, and show_rows copies them back
    // into the table.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMinimumHeight(twips_to_pixels(1500));
    table_->setMaximumHeight(twips_to_pixels(3400));
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 960 and 6390 twips are the widths of the value and command columns; the scroll bar and both
    // frame edges come on top. Level_Tabelle_formatieren sets the minimum again once it has
    // measured the header.
    table_->setMinimumWidth(twips_to_pixels(960 + 6390) + table_->verticalScrollBar()->sizeHint().width() +
                            2 * table_->frameWidth());
    outer->addWidget(table_);
    auto* active_row = new QHBoxLayout;
    active_row->addStretch();
    active_row->addWidget(numbered_label(texts_, QStringLiteral("aktiver Wert ="), 855, this, {}, QStringLiteral(" =")));
    active_row_label_ = new QLabel(QStringLiteral("0"), this);
    active_row_label_->setMinimumWidth(twips_to_pixels(400));
    active_row->addWidget(active_row_label_);
    outer->addLayout(active_row);
}

// The command editor.
void Design_Leveler_Eigenschaften::build_command_editor(QVBoxLayout* outer)
{
    editor_ = texts_.group(QStringLiteral("Reglerwert Kommando-Editor"), 854, this);
    auto* eg = new QGridLayout(editor_);
    // Leaving this field appends no tilde: the text is a draft until take_line gives it to the
    // model.
    command_ = command_field(editor_, 6000, false);
    eg->addWidget(command_, 0, 0, 1, 4);
    designer_ = new QPushButton(QStringLiteral("Protokoll-Designer Hilfe  (F10)"), editor_);
    texts_.remember(designer_, 150, {}, QStringLiteral("  (F10)"));
    take_ = new QPushButton(QStringLiteral("Übernehmen  (F5)"), editor_);
    texts_.remember(take_, 450, {}, QStringLiteral("  (F5)"));
    take_->setToolTip(QStringLiteral("Übernahme in aktive Zeile der Tabelle"));
    clear_ = new QPushButton(QStringLiteral("Löschen  (F6)"), editor_);
    texts_.remember(clear_, 369, {}, QStringLiteral(" (F6)"));
    clear_->setToolTip(QStringLiteral("Löschen der aktiven Zeile der Tabelle"));
    up_ = new QPushButton(QStringLiteral("nach oben (F7)"), editor_);
    texts_.remember(up_, 453, {}, QStringLiteral(" (F7)"));
    down_ = new QPushButton(QStringLiteral("nach unten  (F8)"), editor_);
    texts_.remember(down_, 454, {}, QStringLiteral(" (F8)"));
    auto_ = texts_.check_box(QStringLiteral("autom. Tabelle"), 452, editor_);
    auto_->setChecked(true);
    // Two cells of this row hold two buttons each: designer_ shares one with clear_, and take_ the
    // other with up_. That works because show_buttons_for shows either the command field's buttons
    // or the table's. A new button has to respect this pairing.
    eg->addWidget(designer_, 1, 0);
    eg->addWidget(take_, 1, 1);
    eg->addWidget(clear_, 1, 0);
    eg->addWidget(up_, 1, 1);
    eg->addWidget(down_, 1, 2);
    eg->addWidget(auto_, 1, 3);
    for (QPushButton* b : {designer_, take_, clear_, up_, down_}) {
        b->setAutoDefault(false);
        // Hidden explicitly, so that showing the dialog does not reveal them before the focus has
        // decided which group applies.
        b->hide();
    }
    outer->addWidget(editor_);
}

// The pictures.
void Design_Leveler_Eigenschaften::build_pictures(QVBoxLayout* outer)
{
    auto* pictures = new QHBoxLayout;
    auto* pg = new QGridLayout;
    const QString rows[3] = {QStringLiteral("Bild aus Bibliothek"), QStringLiteral("Bild (temporär)"),
                             QStringLiteral("Zw.-Ablage")};
    const int row_texts[3] = {828, 829, 839};
    // Button indexes by row and column. In the first two rows an even index is the track and an
    // odd one the knob, and choose_picture relies on it. The clipboard row runs the other way, 5
    // for the track and 4 for the knob, so its buttons pass the column k as the kind instead of
    // the index.
    const int buttons[3][2] = {{0, 1}, {2, 3}, {5, 4}};
    for (int r = 0; r < 3; ++r) {
        pg->addWidget(numbered_label(texts_, rows[r], row_texts[r], this), r, 0);
        for (int k = 0; k < 2; ++k) {
            auto* b = texts_.button(k == 0 ? QStringLiteral("Basis") : QStringLiteral("Knopf"), k == 0 ? 857 : 858, this);
            b->setAutoDefault(false);
            picture_buttons_[size_t(buttons[r][k])] = b;
            pg->addWidget(b, r, k + 1);
            const int index = buttons[r][k];
            if (r < 2)
                connect(b, &QPushButton::clicked, this, [this, index] { choose_picture(index); });
            else
                connect(b, &QPushButton::clicked, this, [this, k] { take_clipboard(k); });
        }
    }
    pictures->addLayout(pg);
    pictures->addStretch();
    // Index 0: vertical (track 465 x 2220, knob 465 x 364); 1: horizontal (2400 x 465, 394 x 465).
    const QSize track_twips[2] = {{465, 2220}, {2400, 465}};
    const QSize knob_twips[2] = {{465, 364}, {394, 465}};
    for (int i = 0; i < 2; ++i) {
        pairs_[size_t(i)] = new QWidget(this);
        auto* l = new QHBoxLayout(pairs_[size_t(i)]);
        l->setContentsMargins(0, 0, 0, 0);
        tracks_[size_t(i)] = picture_preview(pairs_[size_t(i)], track_twips[i].width(), track_twips[i].height());
        // The knob is a child of the track preview and in no layout, so it lies on the track at
        // its top left corner and is shown and hidden with it.
        knobs_[size_t(i)] = picture_preview(tracks_[size_t(i)], knob_twips[i].width(), knob_twips[i].height());
        knobs_[size_t(i)]->move(0, 0);
        l->addWidget(tracks_[size_t(i)]);
        pictures->addWidget(pairs_[size_t(i)]);
    }
    outer->addLayout(pictures);
}

// Sets the headers and column widths and creates the items of all rows. show_rows writes through
// the items of column 1, so this has to run before it.
void Design_Leveler_Eigenschaften::Level_Tabelle_formatieren()
{
    table_->setHorizontalHeaderLabels(
        {text(859, QStringLiteral("Regler-Wert")), text(457, QStringLiteral("Kommando-Syntax"))});
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table_->horizontalHeader()->setFixedHeight(twips_to_pixels(520));
    // The header of the selected row's columns is drawn bold: wide enough for the bold text.
    QHeaderView* header = table_->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    // The header margin counts on both sides, and 4 pixels are added as a reserve.
    const int text_width = QFontMetrics(bold).horizontalAdvance(table_->horizontalHeaderItem(0)->text()) +
                           2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
    table_->setColumnWidth(0, std::max({twips_to_pixels(960), text_width, header->sectionSizeHint(0)}));
    table_->setColumnWidth(1, twips_to_pixels(6390));
    table_->horizontalHeader()->setStretchLastSection(true);
    // The command column fills what the value column leaves: the two never run past the view,
    // so a command cell made current never scrolls the value column off to the left.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    // Repeats the minimum from build_value_table with the real width of column 0, which can exceed
    // 960 twips when the header text is long in the chosen language.
    table_->setMinimumWidth(table_->columnWidth(0) + twips_to_pixels(6390) +
                            table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth());
    // A font taller than the designed row raises the row: with a height of 20 pixels it is at
    // least 24.
    const int row_height = std::max(twips_to_pixels(232), table_->fontMetrics().height() + 4);
    for (int r = 0; r < LevelCommandTable::kRows; ++r) {
        table_->setRowHeight(r, row_height);
        auto* value = new QTableWidgetItem(QString::number(r));
        value->setTextAlignment(Qt::AlignCenter);
        // Enabled but not selectable or editable, so the highlight stays on the command column.
        value->setFlags(Qt::ItemIsEnabled);
        value->setBackground(palette().window());
        table_->setItem(r, 0, value);
        table_->setItem(r, 1, new QTableWidgetItem);
    }
}

// Fills the dialog from the stored slider. The steps depend on each other: the status list needs
// its entries before an index is set, the table its items before the rows are shown, and the
// slider's direction must be known before a picture is sized.
void Design_Leveler_Eigenschaften::load()
{
    PandrelState& st = ctx_.st;
    // 3, 4.
    for (int v = 0; v < LevelCommandTable::kRows; ++v)
        status_->addItem(QString::number(v));
    status_->setCurrentIndex(0);
    Level_Tabelle_formatieren();
    // 5, 6.
    id_ = qint32(Val(id_str_));
    id_label_->setText(id_str_);
    // When the record cannot be read, slider_ keeps its initial state and the fields show that.
    if (const auto r = st.Dateien.read_slider(id_))
        slider_ = *r;
    const SliderFields f = slider_fields(slider_, kTwipsPerPixel, kTwipsPerPixel);
    name_->setText(f.name);
    resolution_[0]->setText(f.geometry.width);
    resolution_[1]->setText(f.geometry.height);
    resolution_[2]->setText(f.geometry.left);
    resolution_[3]->setText(f.geometry.top);
    // The entries were added in the order 0, 1, 2 and so on, so the index is the value itself;
    // finish_ok reads it back the same way.
    status_->setCurrentIndex(f.value);
    active_->setChecked(f.active);
    jump_->setChecked(f.jump_lock);
    // The jump lock can be changed only while the slider is active, the same dependence the click
    // on active_ keeps up.
    jump_->setEnabled(f.active);
    // 7. the table.
    {
        BusyCursor busy;
        model_.load(slider_);
        show_rows();
    }
    // 8 to 10. the pictures.
    if (slider_.vertical()) {
        // A slider that is neither vertical nor horizontal passes both branches and keeps both
        // pairs in view; show_file allows for that case.
        pairs_[0]->show();
        pairs_[1]->hide();
    } else if (slider_.horizontal()) {
        pairs_[0]->hide();
        pairs_[1]->show();
    }
    const QString folder = trim_blanks(st.Pfad_Projekt);
    ziel_ = {project_picture_path(folder, track_picture(id_)), project_picture_path(folder, knob_picture(id_))};
    for (int k = 0; k < 2; ++k) {
        // Showing the stored picture does not make it a new source. choose_picture and
        // take_clipboard are what enter one here.
        quelle_[size_t(k)] = kPictureCancelled;
        if (QFileInfo(ziel_[size_t(k)]).isFile())
            show_file(k, ziel_[size_t(k)]);
    }
}

// Copies every command from the model, since one action can change several rows and the active one
// too. The guard is released before select_active_row, which sets and clears the same flag itself.
void Design_Leveler_Eigenschaften::show_rows()
{
    filling_ = true;
    for (int r = 0; r < LevelCommandTable::kRows; ++r)
        table_->item(r, 1)->setText(model_.row(r));
    filling_ = false;
    select_active_row();
}

// Moves the table's current cell to the model's active row. With the guard set the signal handler
// does nothing, so the label has to be updated here.
void Design_Leveler_Eigenschaften::select_active_row()
{
    filling_ = true;
    table_->setCurrentCell(model_.active(), 1);
    filling_ = false;
    active_row_label_->setText(QString::number(model_.active()));
}

QImage Design_Leveler_Eigenschaften::preview_image(int kind) const
{
    return pictures_->shown(kind);
}

bool Design_Leveler_Eigenschaften::pictures_pending() const
{
    return pictures_->pending() || pastes_[0]->pending() || pastes_[1]->pending();
}

// Called by PictureRows when a picture of this kind is to be shown. Both directions get it, though
// usually one pair is visible. A null picture leaves the previews as they are.
void Design_Leveler_Eigenschaften::show_preview(int kind)
{
    const QImage picture = pictures_->shown(kind);
    if (picture.isNull())
        return;
    QLabel* const* previews = kind == 0 ? tracks_.data() : knobs_.data();
    for (int i = 0; i < 2; ++i) {
        previews[i]->setPixmap(QPixmap::fromImage(picture));
        previews[i]->setFrameShape(QFrame::NoFrame);
        // Transparent parts on the colour the picture is stored on (a knob's not on the track).
        previews[i]->setAutoFillBackground(true);
    }
}

// Decoded no larger than the preview of the pair shown (of both, where the slider is neither).
void Design_Leveler_Eigenschaften::show_file(int kind, const QString& path, std::shared_ptr<QTemporaryFile> kept)
{
    QLabel* const* previews = kind == 0 ? tracks_.data() : knobs_.data();
    // expandedTo takes the larger value in each direction: tracks of 465 x 2220 and 2400 x 465
    // twips together give 2400 x 2220.
    QSize shown = previews[0]->size().expandedTo(previews[1]->size());
    if (slider_.vertical())
        shown = previews[0]->size();
    else if (slider_.horizontal())
        shown = previews[1]->size();
    // A temporary file is deleted when its last owner lets go of it, so a pasted picture hands its
    // file on together with the path.
    pictures_->show_file(kind, path, shown, std::move(kept));
}

void Design_Leveler_Eigenschaften::choose_picture(int button)
{
    // Once closing has begun the sources are settled, and a new choice would come too late.
    if (pictures_->closing())
        return;
    // Button 3, for example, gives kind 1, the knob, and search mode 1; button 0 gives the track
    // and mode 0.
    const int kind = button % 2;
    // The search receives its mode through the shared state, so it must be set before the call.
    ctx_.st.Eigenschaften.Design_LWPath_SearchMode = button < 2 ? 0 : 1;
    const QString result = run_picture_search(ctx_.st, this);
    pastes_[size_t(kind)]->drop(); // the choice wins over a paste still on its way
    quelle_[size_t(kind)] = result;
    // The result is stored as the source in either case, but only a picture really picked has a
    // file to show.
    if (picture_picked(result))
        show_file(kind, result);
}

void Design_Leveler_Eigenschaften::take_clipboard(int kind)
{
    if (pictures_->closing())
        return;
    // The callback receives the paste as a temporary file and may run later. It therefore asks
    // again whether the dialog is closing, as the answer above may have changed by then.
    pastes_[size_t(kind)]->take([this, kind](std::shared_ptr<QTemporaryFile> pasted) {
        if (pictures_->closing())
            return;
        quelle_[size_t(kind)] = kFromClipboard;
        // The name is read first because moving `pasted` empties it, and the order in which call
        // arguments are evaluated is not fixed.
        const QString path = pasted->fileName();
        show_file(kind, path, std::move(pasted));
    });
}

void Design_Leveler_Eigenschaften::take_line()
{
    // The model takes the line and returns the text the field shows next. The rows are then drawn
    // anew, since both the commands and the active row may be different.
    command_->setText(model_.take(command_->text()));
    // With everything selected, typing the next command replaces this one.
    command_->selectAll();
    show_rows();
    // A click on the button has taken the focus away. Returning it lets the next line be typed at
    // once, and the FocusIn keeps the command field's buttons in view.
    command_->setFocus();
}

void Design_Leveler_Eigenschaften::clear_row()
{
    model_.clear();
    show_rows();
}

void Design_Leveler_Eigenschaften::move_up()
{
    // False means that nothing moved, and the table is left alone.
    if (model_.move_up())
        show_rows();
}

void Design_Leveler_Eigenschaften::move_down()
{
    if (model_.move_down())
        show_rows();
}

void Design_Leveler_Eigenschaften::protocol_designer()
{
    // F10 and the button both lead here, and the flag stops a second start while the first call is
    // still running.
    if (designer_running_)
        return;
    designer_running_ = true;
    const QString line = run_command_designer(ctx_.st, command_->text(), ctx_.st.PROJEKT_Daten.DevNr, this);
    // An empty result keeps the text that was in the field.
    if (!line.isEmpty())
        command_->setText(line);
    command_->setFocus();
    designer_running_ = false;
}

// Decides by the focused widget which buttons are in view. Anything but the command field and the
// table hides both groups.
void Design_Leveler_Eigenschaften::show_buttons_for(QWidget* focus)
{
    const bool field = focus == command_;
    const bool grid = focus == table_;
    take_->setVisible(field);
    // The designer needs a project reference that is more than blanks; otherwise its button stays
    // hidden even with the field in focus.
    designer_->setVisible(field && !trim_blanks(ctx_.st.PROJEKT_StudioRef).isEmpty());
    for (QPushButton* b : {clear_, up_, down_})
        b->setVisible(grid);
}

// Handles focus and keys for the four widgets that build registers. True means the key is used up;
// otherwise it goes on to the widget, which is how the name field keeps its normal typing.
bool Design_Leveler_Eigenschaften::eventFilter(QObject* watched, QEvent* e)
{
    // The take button is left out because show_buttons_for would hide it the moment it got the
    // focus, before it could act.
    if (e->type() == QEvent::FocusIn && watched != take_) {
        show_buttons_for(static_cast<QWidget*>(watched));
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == command_) {
        if (k->key() == Qt::Key_F10) {
            protocol_designer();
            return true;
        }
        // Enter acts like F5 here and is consumed, so it does not go on to the dialog.
        if (k->key() == Qt::Key_F5 || enter) {
            take_line();
            return true;
        }
        if (k->key() == Qt::Key_Down) {
            table_->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up) {
            resolution_[3]->setFocus();
            return true;
        }
    } else if (watched == table_) {
        if (k->key() == Qt::Key_F6) {
            clear_row();
            return true;
        }
        if (k->key() == Qt::Key_F7) {
            move_up();
            return true;
        }
        if (k->key() == Qt::Key_F8) {
            move_down();
            return true;
        }
        // Brings the active row's command into the editor, the way back to take_line: Enter in the
        // table fetches a command, Enter in the field stores it.
        if (enter) {
            command_->setText(model_.row(model_.active()));
            command_->setFocus();
            return true;
        }
        // Up alone belongs to the table for moving between rows, so leaving it upwards needs Shift
        // as well.
        if (k->key() == Qt::Key_Up && (k->modifiers() & Qt::ShiftModifier)) {
            command_->setFocus();
            return true;
        }
    } else if (watched == take_ && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) {
        // On the focused button a key other than Tab or Backtab takes the line, so Enter works
        // there as Space does.
        take_line();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Starts the saving, which may span several calls: a held ok runs this again from the first paste
// on, so a second paste still under way can hold it once more.
void Design_Leveler_Eigenschaften::ok_clicked()
{
    // A paste on its way is what ok stores: ok waits for it.
    for (const auto& paste : pastes_)
        if (paste->hold_ok(ok_, [this] { ok_clicked(); }))
            return;
    // The sources and targets go in as pairs by kind. What remains to be saved is in finish_ok,
    // which runs when the picture step reports back with its failures.
    pictures_->ok(ok_, quelle_, ziel_, picture_backdrop(tracks_[0]),
                  [this](const QStringList& failures) { finish_ok(failures); });
}

// Saves everything besides the pictures. A failed picture does not stop the rest; the failures are
// collected and reported together at the end.
void Design_Leveler_Eigenschaften::finish_ok(const QStringList& picture_failures)
{
    PandrelState& st = ctx_.st;
    // 1, 2, 4.
    SliderFields f;
    // A combo box without a selection returns -1, which becomes status 0.
    f.value = std::max(0, status_->currentIndex());
    f.active = active_->isChecked();
    f.jump_lock = jump_->isChecked();
    f.name = name_->text();
    f.geometry = {resolution_[0]->text(), resolution_[1]->text(), resolution_[2]->text(), resolution_[3]->text()};
    // Has to come first: the tree node takes its text from slider_.Name, and the track rectangle
    // below uses the geometry set here.
    take_slider_fields(slider_, f, kTwipsPerPixel, kTwipsPerPixel);
    // 3. the tree node.
    if (ctx_.rename_node)
        ctx_.rename_node(QStringLiteral("LE") + trim_blanks(id_label_->text()), trim_blanks(slider_.Name));
    // 6. the commands.
    {
        BusyCursor busy;
        // Puts the edited commands into slider_, which must happen before write_slider or the old
        // ones would be stored.
        model_.store(slider_);
    }
    // 7, 8. the pictures given anew.
    QStringList failures = picture_failures; // written by now
    // 5, 9. track and knob on the page's editor windows, the knob at the track's corner; their
    // pictures from the files, which the windows decode themselves.
    const QRectF track(slider_.Left, slider_.Top, slider_.Width, slider_.Height);
    // A slider need not have both pictures. For a file that does not exist the windows get an
    // empty path.
    const auto file = [](const QString& path) { return QFileInfo(path).isFile() ? path : QString(); };
    show_slider_change(st, slider_.PageID, id_, slider_.vertical(), track, knob_at_corner(track, slider_.vertical()),
                       file(ziel_[0]), file(ziel_[1]));
    // 10. the record.
    if (const WriteResult r = st.Dateien.write_slider(slider_); !r)
        failures.append(r.error());
    if (!failures.isEmpty())
        PromptService::message(this,
                               QStringLiteral("Die Regler-Eigenschaften wurden nicht vollständig gespeichert:\n") +
                                   failures.join(QLatin1Char('\n')),
                               windowTitle().trimmed(), QMessageBox::Warning);
    // The dialog closes after failures too, once the message has been confirmed.
    accept();
}

} // namespace kvl
