/*
 * Lets the user edit one button record and its two pictures, one for the off state and one for the
 * on state, and writes both back when ok is pressed. The constructor builds the widgets and then
 * fills them from the record and from the picture files in the project folder. Row 0 is off and
 * row 1 is on throughout: quelle_ notes where a row's new picture comes from, ziel_ the file it
 * belongs in, and pictures_ holds what the row shows. Pictures can arrive late, so ok first waits
 * for pastes, then has the pictures stored, and only then are the fields taken over and the record
 * written.
 */
#include "designer/properties/ui/button_properties_dialog.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/element_properties.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/ui/command_designer_call.h"
#include "designer/properties/ui/element_windows.h"
#include "common/ui/clipboard_picture.h"
#include "designer/properties/ui/picture_on_the_way.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include "common/picture_file.h"
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace kvl {

// The order in the body matters: build creates the widgets and registers their captions by number
// in texts_, so it has to run before the captions are set and before load writes into the fields.
// The id string is trimmed once here, and load derives the numeric id from it.
Design_Button_Eigenschaften::Design_Button_Eigenschaften(PropertyContext& context, const QString& id_str,
                                                         QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      ctx_(context), id_str_(trim_blanks(id_str)),
      pictures_(std::make_unique<PictureRows>(this, [this](int row) { show_preview(row); })),
      pastes_{std::make_unique<ClipboardPaste>(this), std::make_unique<ClipboardPaste>(this)}
{
    setWindowTitle(QStringLiteral("Bedientasten-Eigenschaften"));
    texts_.remember_title(this, 819);
    build();
    place_property_dialog(this);
    Sprachtexte_setzen();
    load();
}

// Defined here because PictureRows and ClipboardPaste are complete types at this point, which
// unique_ptr needs to delete them.
Design_Button_Eigenschaften::~Design_Button_Eigenschaften() = default;

void Design_Button_Eigenschaften::build()
{
    auto* outer = new QVBoxLayout(this);
    build_fields(outer);
    build_picture_rows(outer);

    std::tie(ok_, cancel_) = add_closing_buttons(texts_, outer, QStringLiteral("ok"), this);
    // The dialog keeps the size its layout asks for and cannot be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. Turning that
    // off here and in the next loop keeps Enter in a field from opening a picture search, a paste
    // or the command designer.
    for (QPushButton* b : picture_buttons_)
        b->setAutoDefault(false);
    for (size_t r = 0; r < 2; ++r) {
        clipboard_[r]->setAutoDefault(false);
        designer_[r]->setAutoDefault(false);
    }

    // Enter walks from the name through width, height, left and top to the first command. The loop
    // links 0 to 1, 1 to 2 and 2 to 3; the lines around it join both ends of the chain.
    enter_moves_focus(name_, resolution_[0]);
    for (int i = 0; i < 3; ++i)
        enter_moves_focus(resolution_[size_t(i)], resolution_[size_t(i + 1)]);
    enter_moves_focus(resolution_[3], command_[0]);
    // Ok goes to ok_clicked and not straight to accept, because storing may have to wait for
    // pictures; finish_ok closes the dialog in the end.
    connect(ok_, &QPushButton::clicked, this, &Design_Button_Eigenschaften::ok_clicked);
}

// Name, ID, activity, state, size and interlocks.
void Design_Button_Eigenschaften::build_fields(QVBoxLayout* outer)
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

    grid->addWidget(numbered_label(texts_, QStringLiteral("Bedienungsaktivität"), 820, this), 1, 0);
    mode_ = new QComboBox(this);
    grid->addWidget(mode_, 1, 1, 1, 2);
    auto* state_row = new QHBoxLayout;
    state_row->addWidget(numbered_label(texts_, QStringLiteral("Status"), 592, this));
    state_[0] = new QRadioButton(QStringLiteral("AUS"), this);
    state_[1] = new QRadioButton(QStringLiteral("AN"), this);
    texts_.remember(state_[0], 822);
    texts_.remember(state_[1], 823);
    // The group makes the two states exclusive, which is why finish_ok can derive the state from
    // the first button alone.
    auto* states = new QButtonGroup(this);
    for (QRadioButton* r : state_) {
        states->addButton(r);
        state_row->addWidget(r);
    }
    state_row->addStretch();
    grid->addLayout(state_row, 1, 3, 1, 2);

    // The four fields are width, height, left and top, in that order; load and finish_ok index
    // them the same way.
    resolution_ = add_size_rows(texts_, grid, 2, QStringLiteral("Tasten-Größe"), 821, this);
    // These are only starting texts: load replaces all four with the record's values.
    resolution_[0]->setText(QStringLiteral("800"));
    resolution_[1]->setText(QStringLiteral("600"));
    resolution_[2]->setText(QStringLiteral("0"));
    resolution_[3]->setText(QStringLiteral("0"));

    grid->addWidget(numbered_label(texts_, QStringLiteral("Verriegelungen"), 827, this), 4, 0);
    interlock_ = text_field(this, 100, 3600);
    // Drawn like a label, yet finish_ok reads its text back into the record along with the other
    // fields.
    interlock_->setFrame(false);
    interlock_->setStyleSheet(QStringLiteral("background: palette(window); color: grey;"));
    grid->addWidget(interlock_, 4, 1, 1, 4);
}

// The two picture rows with the swap between them.
void Design_Button_Eigenschaften::build_picture_rows(QVBoxLayout* outer)
{
    auto* rows = new QHBoxLayout;
    outer->addLayout(rows);
    const QString captions[2] = {QStringLiteral("Ansicht Status -AUS-"), QStringLiteral("Ansicht Status -AN-")};
    // The caption numbers follow the row: 824 for off, 825 for on.
    for (int r = 0; r < 2; ++r) {
        auto* box = texts_.group(captions[r], 824 + r, this);
        auto* g = new QGridLayout(box);
        previews_[size_t(r)] = picture_preview(box, 1410, 960);
        g->addWidget(previews_[size_t(r)], 0, 0, 3, 1);
        // References into the array, so the assignments below fill it directly. The library
        // buttons take places 0 and 1, the temporary ones 2 and 3; choose_picture relies on this
        // layout to get the row back from the number.
        auto*& library = picture_buttons_[size_t(r)];
        auto*& temporary = picture_buttons_[size_t(r + 2)];
        library = new QPushButton(QStringLiteral("Bild aus Bibliothek"), box);
        temporary = new QPushButton(QStringLiteral("Bild (temporär)"), box);
        clipboard_[size_t(r)] = texts_.button(QStringLiteral("Zw.-Ablage"), 839, box);
        texts_.remember(library, 828, {}, QStringLiteral(" :"));
        texts_.remember(temporary, 829, {}, QStringLiteral(" :"));
        g->addWidget(library, 0, 1);
        g->addWidget(temporary, 1, 1);
        g->addWidget(clipboard_[size_t(r)], 2, 1);
        g->addWidget(numbered_label(texts_, QStringLiteral("Kommando :"), 190, box, {}, QStringLiteral(" :")), 3, 0,
                     1, 2);
        command_[size_t(r)] = command_field(box, 3000);
        g->addWidget(command_[size_t(r)], 4, 0, 1, 2);
        designer_[size_t(r)] = texts_.button(QStringLiteral("Protokoll-Designer"), 826, box);
        g->addWidget(designer_[size_t(r)], 5, 0, 1, 2);
        rows->addWidget(box);
        // Added after the first box and before the second, so that the swap button sits between
        // them.
        if (r == 0) {
            changer_ = new QToolButton(this);
            changer_->setText(QStringLiteral("⇄"));
            changer_->setToolTip(QStringLiteral("AUS / AN"));
            changer_->setAutoRaise(true);
            rows->addWidget(changer_, 0, Qt::AlignCenter);
        }
        // r is captured by value, since the loop variable is gone by the time a click arrives.
        connect(library, &QPushButton::clicked, this, [this, r] { choose_picture(r); });
        connect(temporary, &QPushButton::clicked, this, [this, r] { choose_picture(r + 2); });
        connect(clipboard_[size_t(r)], &QPushButton::clicked, this, [this, r] { take_clipboard(r); });
        connect(designer_[size_t(r)], &QPushButton::clicked, this, [this, r] { protocol_designer(r); });
    }
    connect(changer_, &QToolButton::clicked, this, &Design_Button_Eigenschaften::swap_pictures);
}

// The mode list is filled before the record is read, because the record's mode is checked against
// the number of entries.
void Design_Button_Eigenschaften::load()
{
    PandrelState& st = ctx_.st;
    // 3. the modes.
    mode_->addItem(text(830, QStringLiteral("-nicht- aktiv")));
    mode_->addItem(text(831, QStringLiteral("aktive Tastfunktion")));
    mode_->addItem(text(832, QStringLiteral("aktive Verriegelung")));
    // 4, 5.
    id_ = qint32(Val(id_str_));
    id_label_->setText(id_str_);
    // Without a studio reference in the project, both command designer buttons stay disabled; the
    // command lines can still be typed.
    const bool reference = !trim_blanks(st.PROJEKT_StudioRef).isEmpty();
    for (QPushButton* b : designer_)
        b->setEnabled(reference);
    // 6. the record.
    if (const auto b = st.Dateien.read_button(id_))
        button_ = *b;
    // When no record was read, button_ keeps its initial content and the fields are filled from
    // that. finish_ok converts back with the same two pixel factors, so the geometry has to use
    // them in both places.
    const ButtonFields f = button_fields(button_, kTwipsPerPixel, kTwipsPerPixel);
    name_->setText(f.name);
    resolution_[0]->setText(f.geometry.width);
    resolution_[1]->setText(f.geometry.height);
    resolution_[2]->setText(f.geometry.left);
    resolution_[3]->setText(f.geometry.top);
    // With three entries only 0 to 2 are selected. Any other value leaves the combo box on its
    // first entry, and ok then stores 0.
    if (f.mode >= 0 && f.mode < mode_->count())
        mode_->setCurrentIndex(f.mode);
    state_[f.on ? 1 : 0]->setChecked(true);
    interlock_->setText(f.interlock);
    command_[0]->setText(f.command[0]);
    command_[1]->setText(f.command[1]);
    // 7, 8. the pictures.
    for (int r = 0; r < 2; ++r) {
        // Start value of a row that has been given no new picture; a search, a paste or a swap
        // replaces it.
        quelle_[size_t(r)] = kPictureCancelled;
        ziel_[size_t(r)] = project_picture_path(trim_blanks(st.Pfad_Projekt), button_picture(id_, r));
        // Cleared first, so a row whose picture file does not exist shows an empty preview.
        clear_picture(r);
        if (QFileInfo(ziel_[size_t(r)]).isFile())
            show_file(r, ziel_[size_t(r)]);
    }
}

// True as long as a picture row or either of the two pastes is still waiting.
bool Design_Button_Eigenschaften::pictures_pending() const
{
    return pictures_->pending() || pastes_[0]->pending() || pastes_[1]->pending();
}

QImage Design_Button_Eigenschaften::preview_image(int i) const
{
    return pictures_->shown(i);
}

// Also the callback given to pictures_, so it runs whenever that object reports a row. A null
// picture empties the label and turns its background fill off.
void Design_Button_Eigenschaften::show_preview(int row)
{
    const QImage picture = pictures_->shown(row);
    previews_[size_t(row)]->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    // Its transparent parts on the colour the picture is stored on, not on the frame's.
    previews_[size_t(row)]->setAutoFillBackground(!picture.isNull());
}

// The picture is dropped before the preview is redrawn, because show_preview reads it back from
// pictures_.
void Design_Button_Eigenschaften::clear_picture(int row)
{
    pictures_->clear(row);
    show_preview(row);
}

// kept hands over shared ownership of a temporary file, which QTemporaryFile by default deletes
// once its last owner lets go. For ordinary files it is empty. The preview's size goes along with
// the request.
void Design_Button_Eigenschaften::show_file(int row, const QString& path, std::shared_ptr<QTemporaryFile> kept)
{
    pictures_->show_file(row, path, previews_[size_t(row)]->size(), std::move(kept));
}

// Takes the button's place in picture_buttons_: the remainder by 2 gives the row, and places below
// 2 search in mode 0, the others in mode 1. Button 3, for example, means row 1 and mode 1.
void Design_Button_Eigenschaften::choose_picture(int button)
{
    if (pictures_->closing())
        return;
    const int row = button % 2;
    // Passed through the shared state, so it must be set before the search runs.
    ctx_.st.Eigenschaften.Design_LWPath_SearchMode = button < 2 ? 0 : 1;
    const QString result = run_picture_search(ctx_.st, this);
    pastes_[size_t(row)]->drop(); // the choice wins over a paste still on its way
    quelle_[size_t(row)] = result;
    if (!picture_picked(result))
        return;
    show_file(row, result);
}

// The picture may arrive after this method has returned, so the rest of the work is in the
// callback, which checks again whether the dialog has begun closing in the meantime.
void Design_Button_Eigenschaften::take_clipboard(int row)
{
    if (pictures_->closing())
        return;
    pastes_[size_t(row)]->take([this, row](std::shared_ptr<QTemporaryFile> pasted) {
        if (pictures_->closing())
            return;
        // The name is read before the pointer is moved from; afterwards pasted is empty.
        const QString path = pasted->fileName();
        show_file(row, path, std::move(pasted));
        quelle_[size_t(row)] = kFromClipboard;
    });
}

// After the exchange neither picture matches the source noted for its row, so both rows are marked
// the way a paste marks its row.
void Design_Button_Eigenschaften::swap_pictures()
{
    if (pictures_->closing())
        return;
    pictures_->swap();
    for (int r = 0; r < 2; ++r)
        show_preview(r);
    quelle_ = {kFromClipboard, kFromClipboard};
}

// The flag is shared by both rows: while one call is running, a click on either button returns at
// once. An empty result leaves the command line as it was.
void Design_Button_Eigenschaften::protocol_designer(int row)
{
    if (designer_running_)
        return;
    designer_running_ = true;
    QLineEdit* field = command_[size_t(row)];
    const QString line = run_command_designer(ctx_.st, field->text(), ctx_.st.PROJEKT_Daten.DevNr, this);
    if (!line.isEmpty())
        field->setText(line);
    field->setFocus();
    designer_running_ = false;
}

// Runs again from the start each time a held paste has arrived, so two pending pastes are waited
// for one after the other. Only when neither holds the button do the pictures get stored, and
// finish_ok continues with the list of those that failed.
void Design_Button_Eigenschaften::ok_clicked()
{
    // A paste on its way is what ok stores: ok waits for it.
    for (const auto& paste : pastes_)
        if (paste->hold_ok(ok_, [this] { ok_clicked(); }))
            return;
    pictures_->ok(ok_, quelle_, ziel_, picture_backdrop(previews_[0]),
                  [this](const QStringList& failures) { finish_ok(failures); });
}

// The fields go into button_ first, because the tree node, the editor windows and the written
// record all take their values from it.
void Design_Button_Eigenschaften::finish_ok(const QStringList& picture_failures)
{
    PandrelState& st = ctx_.st;
    // 1 to 3, 5, 6: the fields into the record.
    ButtonFields f;
    f.on = !state_[0]->isChecked();
    // A combo box without a selection reports -1, which is stored as 0.
    f.mode = std::max(0, mode_->currentIndex());
    f.interlock = interlock_->text();
    f.name = name_->text();
    f.geometry = {resolution_[0]->text(), resolution_[1]->text(), resolution_[2]->text(), resolution_[3]->text()};
    f.command = {command_[0]->text(), command_[1]->text()};
    take_button_fields(button_, f, kTwipsPerPixel, kTwipsPerPixel);
    // 4. the tree node.
    if (ctx_.rename_node)
        ctx_.rename_node(QStringLiteral("BU") + trim_blanks(id_label_->text()), trim_blanks(button_.Name));
    // 7. the pictures given anew: written by now.
    QStringList failures = picture_failures;
    // 5, 8. the button on the page's editor windows; its picture from the file of its state,
    // which the windows decode themselves.
    const QString shown = ziel_[button_.State == 0 ? 0 : 1];
    // The path belongs to the state just stored: state 0 takes the off picture, any other the on
    // picture. If that file does not exist, an empty path is passed.
    show_button_change(st, button_.PageID, id_, QRectF(button_.Left, button_.Top, button_.Width, button_.Height),
                       QFileInfo(shown).isFile() ? shown : QString());
    // 9. the record.
    if (const WriteResult r = st.Dateien.write_button(button_); !r)
        failures.append(r.error());
    // Picture and record failures are gathered into one warning, one per line; the dialog closes
    // after it as well.
    if (!failures.isEmpty())
        PromptService::message(this,
                               QStringLiteral("Die Tasten-Eigenschaften wurden nicht vollständig gespeichert:\n") +
                                   failures.join(QLatin1Char('\n')),
                               windowTitle().trimmed(), QMessageBox::Warning);
    accept();
}

} // namespace kvl
