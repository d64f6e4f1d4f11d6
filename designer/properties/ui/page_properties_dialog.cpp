/*
 * Carries one page's settings from its record into controls and back. The constructor builds the
 * controls, then load() fills them and keeps a snapshot of what they show. Until ok, edits live in
 * the controls, in page_ and in the picture state: bild_pfad_, from_clipboard_ and pasted_, where
 * the last choice, paste or deletion wins. Pictures are decoded, pasted and written in the
 * background and answer through callbacks. Ok therefore has two halves: ok_clicked() has a new
 * picture written first, then finish_ok() updates the record, the tree node and the editor
 * windows.
 */
#include "designer/properties/ui/page_properties_dialog.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/clipboard_picture.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/page_window_updates.h"
#include "designer/properties/page_properties.h"
#include "designer/properties/ui/picture_on_the_way.h"
#include "designer/properties/ui/picture_search_dialog.h"
#include "designer/properties/ui/property_widgets.h"
#include "platform/sound.h"

#include <QApplication>
#include <QButtonGroup>
#include <QTemporaryFile>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include "common/picture_file.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvl {

// Draws a grey box with a border and both diagonals. The border rectangle is one pixel smaller
// each way because drawRect() with a one pixel pen paints its right and bottom edge at x + width
// and y + height; for 142 x 115 that would be column 142 and row 115, just outside the image.
QImage no_picture_placeholder()
{
    QImage img(142, 115, QImage::Format_RGB32);
    img.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter p(&img);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.drawRect(img.rect().adjusted(0, 0, -1, -1));
    p.drawLine(img.rect().topLeft(), img.rect().bottomRight());
    p.drawLine(img.rect().bottomLeft(), img.rect().topRight());
    return img;
}

// The decode and paste helpers are created in the initialiser list because load() ends in
// show_picture(), which uses the decoder. build() has to run before the rest, as placing,
// relabelling and loading work on its controls. The key is trimmed once here, so the ID and the
// "PP" test in load() see no stray blanks.
Design_Page_Eigenschaften::Design_Page_Eigenschaften(PropertyContext& context, const QString& page_key,
                                                     QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      ctx_(context), key_(trim_blanks(page_key)), preview_on_the_way_(std::make_unique<PictureOnTheWay>(this)),
      paste_(std::make_unique<ClipboardPaste>(this))
{
    setWindowTitle(QStringLiteral(" Seiten-Eigenschaften"));
    texts_.remember_title(this, 836);
    build();
    // 1. placed, 2. relabelled, then the record.
    place_property_dialog(this);
    Sprachtexte_setzen();
    load();
}

// Creates the controls in their German wording; Sprachtexte_setzen() later applies the texts
// registered in texts_ under their numbers. The closing buttons have to exist before the Enter
// chain is set up, since ok is its last stop.
void Design_Page_Eigenschaften::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    build_name_and_style(grid);
    build_background(grid);
    build_popup_frame(outer);

    std::tie(ok_, cancel_) = add_closing_buttons(texts_, outer, QStringLiteral("ok"), this);
    // The layout keeps the dialog at its size hint, so it follows longer captions after
    // relabelling and cannot be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // Push buttons in a QDialog are auto-default, so Enter in a field could press one of these
    // instead of moving on.
    for (QPushButton* b : {picture_button_, clipboard_, delete_})
        b->setAutoDefault(false);

    // Enter walks from the name through width, height, left and top to the picture button. A
    // second chain leads from either bound choice to the popup timer and on to ok.
    enter_moves_focus(name_, resolution_[0]);
    enter_moves_focus(resolution_[0], resolution_[1]);
    enter_moves_focus(resolution_[1], resolution_[2]);
    enter_moves_focus(resolution_[2], resolution_[3]);
    enter_moves_focus(resolution_[3], picture_button_);
    enter_moves_focus(bound_[0], popup_time_);
    enter_moves_focus(bound_[1], popup_time_);
    enter_moves_focus(popup_time_, ok_);

    connect(picture_button_, &QPushButton::clicked, this, &Design_Page_Eigenschaften::choose_picture);
    connect(clipboard_, &QPushButton::clicked, this, &Design_Page_Eigenschaften::take_clipboard);
    connect(delete_, &QPushButton::clicked, this, &Design_Page_Eigenschaften::delete_picture);
    connect(ok_, &QPushButton::clicked, this, &Design_Page_Eigenschaften::ok_clicked);
}

// Name and key, display style, size and position.
void Design_Page_Eigenschaften::build_name_and_style(QGridLayout* grid)
{
    // Name and key.
    auto* name_label = new QLabel(QStringLiteral("Name :"), this);
    texts_.remember(name_label, 161, {}, QStringLiteral(" :"));
    grid->addWidget(name_label, 0, 0);
    name_ = text_field(this, 60, 3600);
    grid->addWidget(name_, 0, 1, 1, 4);
    auto* id_row = new QHBoxLayout;
    auto* id_caption = new QLabel(QStringLiteral("ID="), this);
    id_caption->setStyleSheet(QStringLiteral("color: grey;"));
    key_label_ = new QLabel(this);
    id_row->addWidget(id_caption);
    id_row->addWidget(key_label_);
    id_row->addStretch();
    grid->addLayout(id_row, 0, 5);

    // Display style.
    auto* style_label = new QLabel(QStringLiteral("Darstellungs-Stil :"), this);
    texts_.remember(style_label, 835, {}, QStringLiteral(" :"));
    grid->addWidget(style_label, 1, 0);
    style_[0] = new QRadioButton(QStringLiteral("Windows"), this);
    style_[1] = new QRadioButton(QStringLiteral("Touchpanel"), this);
    texts_.remember(style_[0], 769);
    texts_.remember(style_[1], 770);
    // The group makes the two styles exclude each other on its own terms, independent of other
    // radio buttons that may get the dialog as their parent.
    auto* styles = new QButtonGroup(this);
    styles->addButton(style_[0]);
    styles->addButton(style_[1]);
    auto* style_row = new QHBoxLayout;
    style_row->addWidget(style_[0]);
    style_row->addWidget(style_[1]);
    style_row->addStretch();
    grid->addLayout(style_row, 1, 1, 1, 5);

    // Size and position.
    resolution_ = add_size_rows(texts_, grid, 2, QStringLiteral("Seiten-Auflösung"), 761, this);
}

// Colour and picture.
void Design_Page_Eigenschaften::build_background(QGridLayout* grid)
{
    // The colour button holds the chosen colour itself; load() sets it and shown_fields() reads it
    // back.
    colour_ = new ColourButton(QStringLiteral("Hintergrund Farbe"), this);
    texts_.remember(colour_, 838);
    grid->addWidget(colour_, 4, 0, 1, 2);
    auto* picture_row = new QHBoxLayout;
    auto* picture_buttons = new QVBoxLayout;
    picture_button_ = texts_.button(QStringLiteral("Hintergrund Bild"), 837, this);
    auto* or_label = new QLabel(QStringLiteral("oder"), this);
    or_label->setAlignment(Qt::AlignCenter);
    texts_.remember(or_label, 113);
    clipboard_ = texts_.button(QStringLiteral("Zw.-Ablage"), 839, this);
    picture_buttons->addWidget(picture_button_);
    picture_buttons->addWidget(or_label);
    picture_buttons->addWidget(clipboard_);
    picture_buttons->addStretch();
    picture_row->addLayout(picture_buttons);
    preview_ = new QLabel(this);
    // This size is also the bound handed to the decoder in show_file(). At 15 twips per pixel it
    // is 142 x 115, the size of the placeholder.
    preview_->setFixedSize(twips_to_pixels(2130), twips_to_pixels(1725));
    // The pixmap is stretched to fill the label, whatever its proportions.
    preview_->setScaledContents(true);
    preview_->setFrameShape(QFrame::Panel);
    preview_->setFrameShadow(QFrame::Sunken);
    picture_row->addWidget(preview_);
    auto* delete_column = new QVBoxLayout;
    delete_column->addStretch();
    delete_ = texts_.button(QStringLiteral("Löschen"), 369, this);
    delete_column->addWidget(delete_);
    picture_row->addLayout(delete_column);
    picture_row->addStretch();
    grid->addLayout(picture_row, 5, 0, 1, 6);
}

// Popup properties.
void Design_Page_Eigenschaften::build_popup_frame(QVBoxLayout* outer)
{
    popup_frame_ = texts_.group(QStringLiteral("Popup-Eigenschaften"), 840, this);
    auto* popup_grid = new QGridLayout(popup_frame_);
    // These two need no button group: they are the radio buttons of popup_frame_, and radio
    // buttons with the same parent exclude each other.
    bound_[0] = new QRadioButton(QStringLiteral("Gebunden"), popup_frame_);
    bound_[1] = new QRadioButton(QStringLiteral("Ungebunden"), popup_frame_);
    texts_.remember(bound_[0], 841);
    texts_.remember(bound_[1], 842);
    popup_grid->addWidget(bound_[0], 0, 0);
    popup_grid->addWidget(bound_[1], 1, 0);
    auto* timer_label = new QLabel(QStringLiteral("Popup-Timer ="), popup_frame_);
    texts_.remember(timer_label, 843, {}, QStringLiteral(" ="));
    popup_time_ = digit_field(popup_frame_, 4, 750);
    auto* tenths = texts_.label(QStringLiteral("1/10 Sekunden"), 340, popup_frame_);
    popup_grid->addWidget(timer_label, 0, 1);
    popup_grid->addWidget(popup_time_, 0, 2);
    popup_grid->addWidget(tenths, 0, 3);
    popup_grid->setColumnStretch(4, 1);
    outer->addWidget(popup_frame_);
}

// Fills the controls from the key, the record and the picture file. A record that cannot be read
// leaves page_ with its default values, and the fields then show those.
void Design_Page_Eigenschaften::load()
{
    PandrelState& st = ctx_.st;
    // 3. the clipboard button follows the clipboard at this moment.
    // The owner of the clipboard is asked off the window thread; the button follows its answer.
    from_clipboard_ = false;
    // Off until the answer is there, so nobody can start a paste on a guess. The ticket is given
    // up in the answer, which turns clipboard_asking() false.
    clipboard_->setEnabled(false);
    clipboard_asked_ = ask_clipboard_has_picture(this, [this](bool has) {
        clipboard_asked_.reset();
        clipboard_->setEnabled(has);
    });
    // 4. key and record.
    id_ = page_id_of_key(key_);
    // The prefix alone decides between popup and page: "PP12" is a popup, "PA12" a standard page.
    // The help topic, the popup frame and the way the fields are taken at ok follow from it.
    popup_ = key_.startsWith(QLatin1String("PP"));
    key_label_->setText(key_);
    if (const auto page = st.Dateien.read_page(id_))
        page_ = *page;
    // 5. popup or standard page.
    help_context_ = popup_ ? 17 : 15;
    popup_frame_->setEnabled(popup_);
    const PageFields f = page_fields(page_, kTwipsPerPixel, kTwipsPerPixel);
    if (popup_) {
        style_[1]->setChecked(true);
        style_[0]->setEnabled(false);
        // Index 0 is bound, 1 unbound. For a standard page neither is checked and the timer stays
        // empty, so shown_fields() reports bound as false there.
        bound_[f.bound ? 0 : 1]->setChecked(true);
        popup_time_->setText(f.popup_time);
    }
    // 6. fields.
    style_[f.windows_style ? 0 : 1]->setChecked(true);
    name_->setText(f.name);
    resolution_[0]->setText(f.width);
    resolution_[1]->setText(f.height);
    resolution_[2]->setText(f.left);
    resolution_[3]->setText(f.top);
    colour_->set_colour(f.colour);
    // Read back from the controls rather than copied from f, so that finish_ok() compares like
    // with like even where a control changed the form of a text it was given.
    loaded_ = shown_fields();
    // 7. the picture.
    bild_pfad_ = kPictureCancelled;
    const QString file = find_file_nocase(st.Pfad_Projekt, page_picture(id_));
    // The placeholder has to come before show_file(): show_picture() drops the decode on its way
    // and would otherwise cancel the one just started. It also stays in view until the file has
    // been decoded.
    show_picture(QImage());
    if (!file.isEmpty())
        show_file(file);
    // Without a picture file there is nothing to remove; choosing or pasting a picture enables the
    // button later.
    delete_->setEnabled(!file.isEmpty());
}

// Serves both the snapshot in load() and the final reading in finish_ok(). A new field has to be
// added here as well as in load(), or an edit to it would not reach the record.
PageFields Design_Page_Eigenschaften::shown_fields() const
{
    PageFields f;
    f.name = name_->text();
    f.windows_style = style_[0]->isChecked();
    f.width = resolution_[0]->text();
    f.height = resolution_[1]->text();
    f.left = resolution_[2]->text();
    f.top = resolution_[3]->text();
    f.colour = colour_->colour();
    f.bound = bound_[0]->isChecked();
    f.popup_time = popup_time_->text();
    return f;
}

// Defined here because the header only forward-declares the types behind the unique_ptr members,
// and deleting them needs the complete types.
Design_Page_Eigenschaften::~Design_Page_Eigenschaften() = default;

// Covers preview, paste and the writing at ok. The question whether the clipboard holds a picture
// is not counted; clipboard_asking() tells that.
bool Design_Page_Eigenschaften::pictures_pending() const
{
    return preview_on_the_way_->pending() || paste_->pending() || writing_ != nullptr;
}

// A null picture puts the placeholder on the label while picture_ stays null, so preview_image()
// can still tell the two apart.
void Design_Page_Eigenschaften::show_picture(const QImage& picture)
{
    preview_on_the_way_->drop(); // what was chosen last wins over a picture still on its way
    picture_ = picture;
    preview_->setPixmap(QPixmap::fromImage(picture.isNull() ? no_picture_placeholder() : picture));
}

// The preview shows the file once it arrived, decoded no larger than the preview.
void Design_Page_Eigenschaften::show_file(const QString& path)
{
    // A file that cannot be decoded arrives as a null image and brings up the placeholder; the
    // choice in bild_pfad_ is not touched by that.
    preview_on_the_way_->decode(path, preview_->size(), [this](const DecodedPicture& d) {
        picture_ = d.image;
        preview_->setPixmap(QPixmap::fromImage(picture_.isNull() ? no_picture_placeholder() : picture_));
    });
}

// Returns with nothing changed when the search was cancelled or its result is no existing file.
// Otherwise the choice replaces an earlier paste or deletion, and the page picture itself is not
// written before ok.
void Design_Page_Eigenschaften::choose_picture()
{
    const QString result = run_picture_search(ctx_.st, this);
    if (!picture_picked(result))
        return;
    paste_->drop(); // the choice wins over a paste still on its way
    bild_pfad_ = result;
    show_picture(QImage());
    show_file(result);
    delete_->setEnabled(true);
    // Two blanks mark the page as having a picture, "NO" as having none. The mark changes in page_
    // alone and is saved with the record in finish_ok().
    page_.NoPicture = QStringLiteral("  ");
    from_clipboard_ = false;
}

// Nothing changes until the paste has arrived: preview, delete button and marks are set together
// in the callback, so a failed or dropped paste leaves the earlier choice in force.
void Design_Page_Eigenschaften::take_clipboard()
{
    paste_->take([this](std::shared_ptr<QTemporaryFile> pasted) {
        // Holding the file matters because a QTemporaryFile removes its file when destroyed, and
        // both the preview and the writing at ok read it by name.
        pasted_ = std::move(pasted);
        show_picture(QImage());
        show_file(pasted_->fileName());
        delete_->setEnabled(true);
        page_.NoPicture = QStringLiteral("  ");
        // An earlier bild_pfad_ stays as it is; this flag takes precedence when ok picks its
        // source.
        from_clipboard_ = true;
    });
}

// Marks the picture for removal after a confirmation. The file goes in finish_ok(), so leaving the
// dialog without ok keeps it.
void Design_Page_Eigenschaften::delete_picture()
{
    beep();
    if (PromptService::ask(this, text(844, QStringLiteral("Wollen Sie wirklich das Hintergrundbild entfernen ?")),
                           windowTitle().trimmed(), QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::Question) != QMessageBox::Yes)
        return;
    // A paste arriving after this point would bring a picture back and undo the "NO" mark.
    paste_->drop();
    show_picture(QImage());
    // Empty means deleted, which is a different state from kPictureCancelled, where no choice was
    // made at all.
    bild_pfad_.clear();
    page_.NoPicture = QStringLiteral("NO");
    from_clipboard_ = false;
}

void Design_Page_Eigenschaften::ok_clicked()
{
    // A second ok during the writing is ignored. With a paste still on its way, hold_ok() is given
    // this method to run again, so the pasted picture is not left out.
    if (writing_ || paste_->hold_ok(ok_, [this] { ok_clicked(); }))
        return;
    // bild_pfad_ has three states: kPictureCancelled for no choice, empty for deleted, else a
    // chosen path. The path is checked again because the file may have gone since it was picked.
    const bool chosen_exists = !bild_pfad_.isEmpty() && bild_pfad_ != kPictureCancelled && QFileInfo(bild_pfad_).isFile();
    if (page_picture_action(from_clipboard_, bild_pfad_, chosen_exists) == PagePicture::FromPreview) {
        // The chosen or pasted picture at its own size, written by a decoder.
        ok_->setEnabled(false);
        const QString source = from_clipboard_ ? (pasted_ ? pasted_->fileName() : QString()) : bild_pfad_;
        // One job: the source file, the page picture as target, and the colour behind the preview
        // on which transparent parts are laid. The return below leaves the dialog open until the
        // answer comes.
        writing_ = write_bitmaps_later(this, {{source, page_picture_path(ctx_.st.Pfad_Projekt, id_), picture_backdrop(preview_)}},
                                       [this](const QStringList& failures) {
                                           // Moved out first, so writing_ is already null while
                                           // finish_ok() runs with its possible message box, and
                                           // the ticket itself lives until this callback ends.
                                           const std::unique_ptr<AnswerTicket> done = std::move(writing_);
                                           finish_ok(failures);
                                       });
        return;
    }
    finish_ok({});
}

// Second half of ok, run at once or after the picture was written. Failures are collected instead
// of ending the run, so a refused picture does not keep the other fields from being saved.
void Design_Page_Eigenschaften::finish_ok(const QStringList& picture_failures)
{
    PandrelState& st = ctx_.st;
    preview_on_the_way_->drop();
    // Steps 1, 2, 5, 6, 7: the fields into the record; a field left as loaded keeps its value.
    take_page_fields(page_, shown_fields(), popup_, kTwipsPerPixel, kTwipsPerPixel, loaded_);

    // 3. the tree node.
    const QString name = trim_blanks(page_.Name);
    // The name comes from the record after the fields were taken, so tree and window caption show
    // what is stored.
    if (ctx_.rename_node)
        ctx_.rename_node(key_, name);

    // 8. the picture, by the first case that applies: the clipboard's or the chosen file's.
    PageWindowChange change;
    // A page named "Start" with ID 12 gets the caption "Start (ID=12)".
    change.caption = name + QStringLiteral(" (ID=") + QString::number(id_) + QLatin1Char(')');
    change.inner = QSize(twips_to_pixels(page_.Width), twips_to_pixels(page_.Height));
    change.back_colour = colour_->colour();
    QStringList failures;
    const QString picture_file = page_picture_path(st.Pfad_Projekt, id_);
    const bool chosen_exists = !bild_pfad_.isEmpty() && bild_pfad_ != kPictureCancelled && QFileInfo(bild_pfad_).isFile();
    // The same decision as in ok_clicked(), now for what the open windows have to do. Their
    // picture stays untouched unless a case below sets or clears it.
    switch (page_picture_action(from_clipboard_, bild_pfad_, chosen_exists)) {
    case PagePicture::FromPreview:
        // Written by now; a picture refused leaves the page's picture as it was.
        if (picture_failures.isEmpty()) {
            change.picture = PageWindowChange::Picture::Set;
            change.path = picture_file;
        }
        failures.append(picture_failures);
        break;
    case PagePicture::Delete:
        change.picture = PageWindowChange::Picture::Clear;
        // A failed result converts to false and carries its reason, which joins the list shown at
        // the end.
        if (const WriteResult r = remove_picture(picture_file); !r)
            failures.append(r.error());
        break;
    case PagePicture::Keep: break;
    }
    // 4, 5, 7: the page's open windows (none open: only record and tree change).
    if (ctx_.windows)
        ctx_.windows->page_changed(key_, change);

    // 9. the record.
    if (const WriteResult r = st.Dateien.write_page(page_); !r)
        failures.append(r.error());
    // One box names everything that failed, a line for each entry; the dialog closes after it all
    // the same.
    if (!failures.isEmpty())
        PromptService::message(this,
                               QStringLiteral("Die Seiten-Eigenschaften wurden nicht vollständig gespeichert:\n") +
                                   failures.join(QLatin1Char('\n')),
                               windowTitle().trimmed(), QMessageBox::Warning);
    accept();
}

// F1 opens the topic load() chose, 17 for a popup and 15 for a page. Without a help handler the
// key goes on to QDialog, which also treats Esc and Enter.
void Design_Page_Eigenschaften::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1 && ctx_.show_help) {
        ctx_.show_help(QString::number(help_context_));
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kvl
