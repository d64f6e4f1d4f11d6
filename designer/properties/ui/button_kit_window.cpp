/*
 * Lets the user put a button picture together in four steps: a base picture, a picture on it, that
 * picture's size and place, and a text. The drawing state lives in kit_; handlers change it and
 * then call show_pictures, show_scrolls or show_page to copy it to the widgets, with syncing_
 * keeping the scroll bars from writing back meanwhile. Picture files and pastes arrive later
 * through callbacks, so steps that need them go through hold_store and run once picture_settled
 * finds nothing pending. An event filter on the window's widgets turns keys into steps and scroll
 * bar moves.
 */
#include "designer/properties/ui/button_kit_window.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/ui/program_info.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/page_properties.h"
#include "common/picture_file.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "common/ui/clipboard_picture.h"
#include "designer/properties/ui/picture_on_the_way.h"
#include "platform/sound.h"

#include <QApplication>
#include <QTemporaryFile>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvl {

namespace {

// Both sizes are in twips, so the window's size in pixels follows the screen's resolution through
// twips_to_pixels.
constexpr int kWidthTwips = 12400;
constexpr int kHeightTwips = 7770;

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The bar is made without a range. show_scrolls sets range and value from kit_, so a new bar has
// to be entered there too.
QScrollBar* scroll_bar(Qt::Orientation o, QWidget* parent)
{
    auto* s = new QScrollBar(o, parent);
    s->setSingleStep(1);
    s->setPageStep(10);
    if (o == Qt::Horizontal)
        s->setMinimumWidth(160);
    else
        s->setMinimumHeight(120);
    return s;
}

// A preview in a scroll area, so that a picture larger than its room stays reachable.
QScrollArea* framed(KitPicture* picture, int w, int h, QWidget* parent)
{
    // The area does not resize its widget, so the picture keeps the size set_image gives it and
    // scroll bars appear when it exceeds w x h.
    auto* area = new QScrollArea(parent);
    area->setWidget(picture);
    area->setFixedSize(w, h);
    area->setBackgroundRole(QPalette::Dark);
    return area;
}

} // namespace

// ---- KitPicture ----

KitPicture::KitPicture(QWidget* parent)
    : QWidget(parent)
{
    // Focus by click and by tab lets focus_preview park the keyboard here, away from lists and
    // text fields that would use the arrow keys themselves.
    setFocusPolicy(Qt::StrongFocus);
    resize(1, 1);
}

// The widget is made exactly as large as the image, which is drawn at 0, 0. Mouse positions are
// therefore picture pixels, also when the scroll area has moved the view. A null image shrinks the
// widget to 1 x 1 and nothing is painted.
void KitPicture::set_image(const QImage& image)
{
    image_ = image;
    resize(image.isNull() ? QSize(1, 1) : image.size());
    update();
}

void KitPicture::paintEvent(QPaintEvent*)
{
    if (!image_.isNull())
        QPainter(this).drawImage(0, 0, image_);
}

void KitPicture::mousePressEvent(QMouseEvent* e)
{
    // The position goes out in the widget's own coordinates, and page 2 hands it to
    // pick_transparent without converting it.
    Q_EMIT pressed(e->position().toPoint());
}

void KitPicture::mouseReleaseEvent(QMouseEvent* e)
{
    Q_EMIT released(e->position().toPoint());
}

// ---- KitFileLists ----

KitFileLists::KitFileLists(const QString& patterns, QWidget* parent)
    : QWidget(parent), patterns_(patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    drive_ = new QComboBox(this);
    dir_ = new QListWidget(this);
    file_ = new QListWidget(this);
    l->addWidget(drive_);
    l->addWidget(dir_, 1);
    l->addWidget(file_, 1);
    fill_drives();
    // activated fires on a user's choice only. With currentIndexChanged the setCurrentIndex calls
    // in set_folder and set_drive would come back in here.
    connect(drive_, &QComboBox::activated, this, [this](int i) { set_drive(i); });
    // The path is copied out of the item before set_folder runs, because fill_dirs clears the list
    // and deletes that item.
    connect(dir_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { set_folder(item->data(Qt::UserRole).toString()); });
    // Only a click reports a file. Selecting one in code, as refresh does, loads nothing.
    connect(file_, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { Q_EMIT file_clicked(selected_file()); });
}

// Volumes that are not ready are left out, and a root that is mounted twice is entered once. The
// root path is kept as the entry's data, and set_folder looks drives up by it, not by the shown
// text.
void KitFileLists::fill_drives()
{
    drive_->clear();
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = v.rootPath();
        if (drive_->findData(root) < 0)
            drive_->addItem(root == QLatin1String("/") ? root : root + QStringLiteral("  [") + v.displayName() + QLatin1Char(']'),
                            root);
    }
}

// A list can have a current item that is not selected, so both are checked. The result is empty
// when no file is chosen, and key_file_selected depends on that.
QString KitFileLists::selected_file() const
{
    const QListWidgetItem* item = file_->currentItem();
    if (!item || !item->isSelected())
        return {};
    return QDir(folder_).filePath(item->text());
}

// Both are reset: a current item left behind would be taken up again as the old choice by refresh.
void KitFileLists::clear_selection()
{
    file_->clearSelection();
    file_->setCurrentItem(nullptr);
}

// An empty or missing folder changes nothing, so the lists keep showing the last good one.
// Otherwise the drive box, the folder tree and the files are brought in line with the new folder,
// in that order.
void KitFileLists::set_folder(const QString& folder)
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    folder_ = QDir(folder).absolutePath();
    const QString root = QStorageInfo(folder_).rootPath();
    int i = drive_->findData(root);
    // The folder may lie on a volume that fill_drives did not enter. Its root is then added at the
    // end, so the box has an entry to show.
    if (i < 0) {
        drive_->addItem(root, root);
        i = drive_->count() - 1;
    }
    drive_->setCurrentIndex(i);
    current_drive_ = i;
    fill_dirs();
    refresh();
}

// Opens the root of the chosen drive. If it cannot be read, the user is told, the box goes back to
// the entry at drive_at_load_, and set_folder is not called.
bool KitFileLists::set_drive(int index)
{
    const QString root = drive_->itemData(index).toString();
    const QDir d(root);
    if (root.isEmpty() || !d.exists() || !d.isReadable()) {
        PromptService::message(this, QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !"),
                               QStringLiteral("Laufwerk-Error"), QMessageBox::Warning);
        drive_->setCurrentIndex(drive_at_load_);
        current_drive_ = drive_at_load_;
        return false;
    }
    set_folder(root);
    return true;
}

// Builds the tree from the root down to folder_, then the subfolders of folder_. For /a/b the rows
// are "/", "a" and "b", indented by 0, 2 and 4 blanks, and the subfolders follow with 6. The full
// path sits in each row's data, since the shown text is only a name with blanks and a mark.
void KitFileLists::fill_dirs()
{
    dir_->clear();
    QStringList chain;
    QDir d(folder_);
    // The path is added before going up, so the root is in the chain as well; cdUp fails there and
    // ends the loop.
    do {
        chain.prepend(d.absolutePath());
    } while (d.cdUp());
    int depth = 0;
    for (const QString& path : chain) {
        // A root has no file name, so its path is shown instead.
        const QString name = depth == 0 ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("\u25BE ") + name, dir_);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    // At this point the last row is folder_ itself. Selecting it after the subfolders are added
    // would pick one of those.
    if (dir_->count() > 0)
        dir_->setCurrentRow(dir_->count() - 1);
    for (const QString& s : QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("\u25B8 ") + s, dir_);
        item->setData(Qt::UserRole, QDir(folder_).filePath(s));
    }
}

void KitFileLists::refresh()
{
    // The name is copied first because clear deletes the item. The same name is selected again
    // after reading, and if the file is gone nothing is selected.
    const QString selected = file_->currentItem() ? file_->currentItem()->text() : QString();
    file_->clear();
    QDir d(folder_);
    d.setNameFilters(patterns_);
    // Without QDir::CaseSensitive the patterns match in any case.
    for (const QString& name : d.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        file_->addItem(name);
    if (!selected.isEmpty())
        if (const auto found = file_->findItems(selected, Qt::MatchExactly); !found.isEmpty())
            file_->setCurrentItem(found.first());
}

// ---- Design_Button_Baukasten ----

Design_Button_Baukasten::Design_Button_Baukasten(PandrelState& st, std::function<void(const QString&)> show_help,
                                                 QWidget* parent)
    : QWidget(parent), st_(st), show_help_(std::move(show_help)), base_on_the_way_(std::make_unique<PictureOnTheWay>(this)),
      base_paste_(std::make_unique<ClipboardPaste>(this)),
      key_on_the_way_(std::make_unique<PictureOnTheWay>(this))
{
    // The window deletes itself on closing, so whoever opened it must not keep a plain pointer
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Bedienelemente-Baukasten"));
    texts_.remember_title(this, 800);
    // The widgets exist only from here on. Everything below that fills or shows them has to stay
    // after this call.
    build();
    // 1. size and place; 2 to 4.
    size_ = fixed_size();
    // size_ is set first because resizeEvent compares with it and would otherwise resize the
    // window to the old value.
    setFixedSize(size_);
    Sprachtexte_setzen();
    if (!parent)
        centre_on_screen(this, 400);
    font_label_->setText(kit_.text_font.family());
    lists1_->set_folder(trim_blanks(st_.Pfad_Bilder));
    lists2_->set_folder(trim_blanks(st_.Pfad_Bilder));
    lists1_->remember_drive();
    lists2_->remember_drive();
    // From here on the widgets show the state kit_ starts with, including the step it stands at.
    show_scrolls();
    show_pictures();
    show_page();
}

Design_Button_Baukasten::~Design_Button_Baukasten() = default;

QSize Design_Button_Baukasten::fixed_size()
{
    return {twips_to_pixels(kWidthTwips), twips_to_pixels(kHeightTwips)};
}

// Shrinks the window to the room in its MDI area, and lets it grow back to at most fixed_size. It
// does nothing for a window that is not in such an area, or is minimized or maximized.
void Design_Button_Baukasten::fit_to_area()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || !sub->mdiArea() || sub->isMinimized() || sub->isMaximized())
        return;
    QWidget* area = sub->mdiArea()->viewport();
    // The filter goes on once for an area; from then on eventFilter calls this again whenever the
    // area changes its size.
    if (watched_area_ != area) {
        area->installEventFilter(this);
        watched_area_ = area;
    }
    // The frame is what the sub-window adds around this widget. With a wanted height of 500, an
    // area of 480 and a frame of 30 the height becomes 450, unless the layout needs more: its
    // minimum wins even over the area.
    const QSize frame = sub->size() - size();
    size_ = fixed_size().boundedTo(area->size() - frame).expandedTo(layout()->minimumSize());
    setFixedSize(size_);
    sub->adjustSize();
}

void Design_Button_Baukasten::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 4);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    pages_ = new QStackedWidget(this);
    // The pages go in by step, so that the index in pages_ equals kit_.Kit_Schritt. show_page uses
    // one for the other.
    pages_->addWidget(build_page1());
    pages_->addWidget(build_page2());
    pages_->addWidget(build_page3());
    pages_->addWidget(build_page4());
    auto* pages_view = new QScrollArea(this);
    pages_view->setFrameShape(QFrame::NoFrame);
    // The pages fill the room they get, and scroll only when it falls below what they need.
    pages_view->setWidgetResizable(true);
    pages_view->setWidget(pages_);
    body->addWidget(pages_view, 1);

    auto* nav = new QVBoxLayout;
    next_ = new QPushButton(QStringLiteral("WEITER"), this);
    previous_ = new QPushButton(QStringLiteral("ZURÜCK"), this);
    to_start_ = new QToolButton(this);
    to_start_->setArrowType(Qt::UpArrow);
    to_start_->setToolTip(QStringLiteral("1)"));
    to_end_ = new QToolButton(this);
    to_end_->setArrowType(Qt::DownArrow);
    to_end_->setToolTip(QStringLiteral("4)"));
    for (QPushButton* b : {next_, previous_})
        b->setAutoDefault(false);
    nav->addWidget(to_start_, 0, Qt::AlignHCenter);
    nav->addWidget(next_);
    nav->addWidget(previous_);
    nav->addWidget(to_end_, 0, Qt::AlignHCenter);
    nav->addStretch();
    body->addLayout(nav);
    outer->addWidget(build_status());

    connect(next_, &QPushButton::clicked, this, &Design_Button_Baukasten::next);
    connect(previous_, &QPushButton::clicked, this, &Design_Button_Baukasten::previous);
    connect(to_start_, &QToolButton::clicked, this, &Design_Button_Baukasten::to_start);
    connect(to_end_, &QToolButton::clicked, this, &Design_Button_Baukasten::to_end);

    // The window sees every key before its controls.
    installEventFilter(this);
    // This has to follow the pages and the status bar: findChildren sees only the widgets that
    // exist now and are already in this window. One added later would not pass its keys through
    // handle_key.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    blink_ = new QTimer(this);
    // The hint on page 2 changes every half second, so one full blink takes a second.
    blink_->setInterval(500);
    connect(blink_, &QTimer::timeout, this, &Design_Button_Baukasten::blink);
    blink_->start();
}

QWidget* Design_Button_Baukasten::build_page1()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* title = heading(QStringLiteral("1) Tastenbasis wählen"), page);
    texts_.remember(title, 801);
    g->addWidget(title, 0, 0, 1, 3);
    lists1_ = new KitFileLists(QStringLiteral("*.ico;*.bmp;*.wmf;*.jpg;*.gif"), page);
    lists1_->setFixedWidth(twips_to_pixels(3000));
    g->addWidget(lists1_, 1, 0, 4, 1);
    base_view_ = new KitPicture;
    g->addWidget(framed(base_view_, 404, 300, page), 1, 1);
    // Index 3 of v_ and h_ belongs to VScroll4 and HScroll4 of kit_, the size of the base.
    // show_scrolls and handle_key use the same index.
    v_[3] = scroll_bar(Qt::Vertical, page);
    g->addWidget(v_[3], 1, 2);
    h_[3] = scroll_bar(Qt::Horizontal, page);
    g->addWidget(h_[3], 2, 1);
    auto* row = new QHBoxLayout;
    auto* scale = new QLabel(QStringLiteral("Skalierung"), page);
    texts_.remember(scale, 802);
    row->addWidget(scale);
    row->addWidget(new QLabel(QStringLiteral("(Shift)"), page));
    row->addStretch();
    orig_size_ = new QPushButton(QStringLiteral("Orig.-Größe"), page);
    texts_.remember(orig_size_, 803);
    row->addWidget(orig_size_);
    g->addLayout(row, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    get_clipboard_ = new QPushButton(QStringLiteral("Bildausschnitt"), page);
    texts_.remember(get_clipboard_, 805);
    get_clipboard_->setToolTip(QStringLiteral("Bildausschnitt einer RVP-Seite nutzen"));
    texts_.remember_tooltip(get_clipboard_, 806);
    temp_select_ = new QPushButton(QStringLiteral("Temporäres Ergebniss wählen"), page);
    texts_.remember(temp_select_, 804);
    // It stays hidden until store_temporary has run, as there is nothing to take before.
    temp_select_->hide();
    buttons->addWidget(get_clipboard_);
    buttons->addWidget(temp_select_);
    buttons->addStretch();
    g->addLayout(buttons, 4, 1, 1, 2);
    g->setRowStretch(5, 1);
    for (QPushButton* b : {orig_size_, get_clipboard_, temp_select_})
        b->setAutoDefault(false);

    connect(lists1_, &KitFileLists::file_clicked, this, [this](const QString& path) { base_from_file(path); });
    connect(get_clipboard_, &QPushButton::clicked, this, &Design_Button_Baukasten::base_from_clipboard);
    connect(temp_select_, &QPushButton::clicked, this, &Design_Button_Baukasten::base_from_temporary);
    connect(orig_size_, &QPushButton::clicked, this, [this] {
        // The kit sets new scroll values itself here, so the bars are brought up to date as well
        // as the pictures.
        kit_.base_original_size();
        show_scrolls();
        show_pictures();
    });
    connect(h_[3], &QScrollBar::valueChanged, this, [this](int v) {
        // While show_scrolls copies values from kit_ the bars report changes too. Those must not
        // go back into the kit.
        if (syncing_)
            return;
        kit_.set_base_width(v);
        show_pictures();
    });
    connect(v_[3], &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_)
            return;
        kit_.set_base_height(v);
        show_pictures();
    });
    return page;
}

QWidget* Design_Button_Baukasten::build_page2()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* title = heading(QStringLiteral("2) Tastenbild wählen"), page);
    texts_.remember(title, 807);
    g->addWidget(title, 0, 0, 1, 2);
    lists2_ = new KitFileLists(QStringLiteral("*.bmp;*jpg;*.gif;*.wmf;*ico"), page);
    lists2_->setFixedWidth(twips_to_pixels(3000));
    g->addWidget(lists2_, 1, 0, 5, 1);
    source_view_ = new KitPicture;
    source_view_->setCursor(Qt::CrossCursor);
    g->addWidget(framed(source_view_, 320, 240, page), 1, 1);
    transparent_mode_ = new QCheckBox(QStringLiteral("Transparents"), page);
    texts_.remember(transparent_mode_, 809);
    // setChecked does not emit clicked, so kit_ is not told of this. The kit has to start in the
    // same mode as the box.
    transparent_mode_->setChecked(true);
    g->addWidget(transparent_mode_, 2, 1);
    hint_ = new QLabel(QStringLiteral("Transparente Farbe im gewählten Vorschau-Bild anklicken !!"), page);
    texts_.remember(hint_, 808);
    hint_->setStyleSheet(QStringLiteral("color: red;"));
    hint_->hide();
    g->addWidget(hint_, 3, 1);
    auto* row = new QHBoxLayout;
    clear_key_ = new QPushButton(QStringLiteral("Bild löschen"), page);
    texts_.remember(clear_key_, 810);
    select_pic_ = new QPushButton(QStringLiteral("Bildauswahl"), page);
    texts_.remember(select_pic_, 788);
    for (QPushButton* b : {clear_key_, select_pic_}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    g->addLayout(row, 4, 1);
    g->setRowStretch(5, 1);

    connect(lists2_, &KitFileLists::file_clicked, this, &Design_Button_Baukasten::key_from_file);
    connect(select_pic_, &QPushButton::clicked, this, &Design_Button_Baukasten::key_from_editor_copy);
    connect(clear_key_, &QPushButton::clicked, this, &Design_Button_Baukasten::clear_key_picture);
    connect(source_view_, &KitPicture::pressed, this, [this](QPoint at) {
        // The position is a pixel of the picture, since the view shows it unscaled.
        kit_.pick_transparent(at);
        show_pictures();
    });
    connect(transparent_mode_, &QCheckBox::clicked, this, [this](bool on) {
        kit_.set_transparent_mode(on);
        // The hint follows the box at once instead of waiting for the next blink.
        hint_->setVisible(on);
        show_pictures();
    });
    return page;
}

QWidget* Design_Button_Baukasten::build_page3()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* title = heading(QStringLiteral("3) Tastenbild skalieren und positionieren"), page);
    texts_.remember(title, 811);
    g->addWidget(title, 0, 0, 1, 3);
    dest_view_ = new KitPicture;
    g->addWidget(framed(dest_view_, 404, 300, page), 1, 0, 1, 1);
    auto* scales = new QGroupBox(QStringLiteral("Skalierung"), page);
    texts_.remember(scales, 802);
    auto* sg = new QGridLayout(scales);
    // Index 1 is the size of the key picture and index 0 below is its position, matching HScroll2
    // and HScroll1 in show_scrolls.
    h_[1] = scroll_bar(Qt::Horizontal, scales);
    v_[1] = scroll_bar(Qt::Vertical, scales);
    sg->addWidget(new QLabel(QStringLiteral("Shift"), scales), 0, 0);
    sg->addWidget(h_[1], 1, 0);
    sg->addWidget(v_[1], 0, 1, 2, 1);
    auto* positions = new QGroupBox(QStringLiteral("Position"), page);
    texts_.remember(positions, 742);
    auto* pg = new QGridLayout(positions);
    h_[0] = scroll_bar(Qt::Horizontal, positions);
    v_[0] = scroll_bar(Qt::Vertical, positions);
    pg->addWidget(new QLabel(QStringLiteral("Strg"), positions), 0, 0);
    pg->addWidget(h_[0], 1, 0);
    pg->addWidget(v_[0], 0, 1, 2, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(scales);
    side->addWidget(positions);
    side->addStretch();
    g->addLayout(side, 1, 1);
    g->setRowStretch(2, 1);
    g->setColumnStretch(2, 1);

    // Ties a bar to one setter of kit_. The setter is captured by value, because hook's parameters
    // are gone when the signal comes. Only the pictures are shown again, as the bar already stands
    // at its new value.
    const auto hook = [this](QScrollBar* s, void (ButtonKit::*set)(int)) {
        connect(s, &QScrollBar::valueChanged, this, [this, set](int v) {
            if (syncing_)
                return;
            (kit_.*set)(v);
            show_pictures();
        });
    };
    hook(h_[0], &ButtonKit::set_key_x);
    hook(v_[0], &ButtonKit::set_key_y);
    hook(h_[1], &ButtonKit::set_key_width);
    hook(v_[1], &ButtonKit::set_key_height);
    return page;
}

QWidget* Design_Button_Baukasten::build_page4()
{
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* title = heading(QStringLiteral("4) Tastentext einfügen und positionieren"), page);
    texts_.remember(title, 812);
    g->addWidget(title, 0, 0, 1, 3);
    auto* input = new QLabel(QStringLiteral("Text-Eingabe"), page);
    texts_.remember(input, 719);
    g->addWidget(input, 1, 0);
    text_ = new QPlainTextEdit(page);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setFixedHeight(70);
    g->addWidget(text_, 2, 0);
    font_ = new QPushButton(QStringLiteral("Schrift-Font / -Farbe wählen"), page);
    texts_.remember(font_, 814);
    back_colour_ = new QPushButton(QStringLiteral("Hintergrund-Farbe wählen"), page);
    texts_.remember(back_colour_, 815);
    font_transparent_ = new QCheckBox(QStringLiteral("Transparents"), page);
    texts_.remember(font_transparent_, 809);
    // As on page 2 only the box is set here. The kit's text_transparent must start out true to
    // agree with it.
    font_transparent_->setChecked(true);
    auto* fonts = new QVBoxLayout;
    fonts->addWidget(font_);
    fonts->addWidget(back_colour_);
    fonts->addWidget(font_transparent_);
    fonts->addStretch();
    g->addLayout(fonts, 3, 0);

    result_view_ = new KitPicture;
    g->addWidget(framed(result_view_, 300, 220, page), 1, 1, 3, 1);
    auto* positions = new QGroupBox(QStringLiteral("Position"), page);
    texts_.remember(positions, 742);
    auto* pg = new QGridLayout(positions);
    h_[2] = scroll_bar(Qt::Horizontal, positions);
    v_[2] = scroll_bar(Qt::Vertical, positions);
    pg->addWidget(new QLabel(QStringLiteral("Strg"), positions), 0, 0);
    pg->addWidget(h_[2], 1, 0);
    pg->addWidget(v_[2], 0, 1, 2, 1);
    g->addWidget(positions, 1, 2, 3, 1, Qt::AlignTop);

    auto* save = new QGroupBox(QStringLiteral("5) Ergebnis speichern"), page);
    texts_.remember(save, 813);
    auto* sg = new QGridLayout(save);
    auto* clip = new QLabel(QStringLiteral("Zw.-Ablage"), save);
    texts_.remember(clip, 839);
    temp_store_ = new QPushButton(QStringLiteral("Ergebnis temporär speichern"), save);
    texts_.remember(temp_store_, 816);
    auto* note = new QLabel(QStringLiteral("(kann als Basis wieder gewählt werden)"), save);
    texts_.remember(note, 817);
    file_store_ = new QPushButton(QStringLiteral("Ergebnis als Bild-Datei speichern unter ..."), save);
    texts_.remember(file_store_, 818);
    sg->addWidget(clip, 0, 0);
    sg->addWidget(temp_store_, 0, 1);
    sg->addWidget(note, 1, 1);
    sg->addWidget(file_store_, 2, 1);
    g->addWidget(save, 4, 0, 1, 3);
    g->setRowStretch(5, 1);
    g->setColumnStretch(0, 1);
    for (QPushButton* b : {font_, back_colour_, temp_store_, file_store_})
        b->setAutoDefault(false);

    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        // The text goes to the kit on every change, so the result grows while typing.
        kit_.set_text(text_->toPlainText());
        show_pictures();
    });
    connect(h_[2], &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_)
            return;
        kit_.set_text_x(v);
        show_pictures();
    });
    connect(v_[2], &QScrollBar::valueChanged, this, [this](int v) {
        if (syncing_)
            return;
        kit_.set_text_y(v);
        show_pictures();
    });
    connect(font_, &QPushButton::clicked, this, &Design_Button_Baukasten::choose_font);
    connect(back_colour_, &QPushButton::clicked, this, &Design_Button_Baukasten::choose_back_colour);
    connect(font_transparent_, &QCheckBox::clicked, this, [this](bool on) {
        // text_transparent is a plain field, and setting it draws nothing. Tastentext_zeichnen has
        // to run before show_pictures, or the old result would be shown.
        kit_.text_transparent = on;
        kit_.Tastentext_zeichnen();
        show_pictures();
    });
    connect(temp_store_, &QPushButton::clicked, this, &Design_Button_Baukasten::store_temporary);
    connect(file_store_, &QPushButton::clicked, this, &Design_Button_Baukasten::store_file);
    // The result can only be looked at, so pressing and releasing the mouse on it answers with a
    // sound.
    connect(result_view_, &KitPicture::pressed, this, [] { beep(); });
    connect(result_view_, &KitPicture::released, this, [] { beep(); });
    return page;
}

QWidget* Design_Button_Baukasten::build_status()
{
    auto* bar = new QFrame(this);
    bar->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(bar);
    g->setContentsMargins(4, 2, 4, 2);
    g->setVerticalSpacing(1);
    // Groups side by side, each with its name above its fields: "Base", "Pic", "Text".
    int column = 0;
    // Adds one group: its name over two columns, then a caption and a sunken value label per row.
    // values holds the addresses of the label members, and each new label is stored through the
    // next of them, so captions and values need the same number of entries.
    const auto group = [&](const QString& name, const QStringList& captions, std::initializer_list<QLabel**> values) {
        g->addWidget(heading(name, bar), 0, column, 1, 2);
        auto value = values.begin();
        int row = 1;
        for (const QString& caption : captions) {
            g->addWidget(new QLabel(caption, bar), row, column);
            auto* v = new QLabel(bar);
            v->setFrameShape(QFrame::Panel);
            v->setFrameShadow(QFrame::Sunken);
            v->setMinimumWidth(twips_to_pixels(2000));
            g->addWidget(v, row++, column + 1);
            **value++ = v;
        }
        // A group takes two columns and a gap of 16 pixels. "Base" begins at column 0, "Pic" at 3
        // and "Text" at 6, and the stretch below falls on column 9.
        column += 2;
        g->setColumnMinimumWidth(column++, 16);
    };
    group(QStringLiteral("Base"), {QStringLiteral("Org.:"), QStringLiteral("Act:")},
          {&orig_size_label_, &act_size_label_});
    group(QStringLiteral("Pic"), {QStringLiteral("Transparent:"), QStringLiteral("Position:"), QStringLiteral("Scale:")},
          {&transp_label_, &pic_position_, &pic_scaling_});
    group(QStringLiteral("Text"), {QStringLiteral("Font:"), QStringLiteral("Position:")}, {&font_label_, &text_position_});
    g->setColumnStretch(column, 1);
    // This runs after the groups are built, so names, captions and values shrink alike.
    for (QLabel* small : bar->findChildren<QLabel*>()) {
        QFont f = small->font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        small->setFont(f);
    }
    return bar;
}

// ---- showing the model ----

void Design_Button_Baukasten::show_page()
{
    pages_->setCurrentIndex(kit_.Kit_Schritt);
}

// Copies the kit's pictures and the values for the status bar to the widgets. It draws nothing in
// the kit, so changes to the kit must be complete before the call.
void Design_Button_Baukasten::show_pictures()
{
    base_view_->set_image(kit_.ScaleBase_Pic);
    source_view_->set_image(kit_.pictSource);
    dest_view_->set_image(kit_.pictDest);
    result_view_->set_image(kit_.Picture2);
    act_size_label_->setText(pixel_size_text(kit_.HScroll4.value, kit_.VScroll4.value));
    transp_label_->setText(TransColor_to_RGBLabel(kit_.Transparenzfarbe));
    pic_position_->setText(position_text(kit_.HScroll1.value, kit_.VScroll1.value));
    pic_scaling_->setText(position_text(kit_.HScroll2.value, kit_.VScroll2.value));
    text_position_->setText(position_text(kit_.HScroll3.value, kit_.VScroll3.value));
    picture_settled(); // every picture that arrives or is dropped is shown here
}

// Copies ranges and values from kit_ to the bars. It is needed after calls that change the kit's
// scroll values on their own, such as a new base or a step forward.
void Design_Button_Baukasten::show_scrolls()
{
    // A smaller range already moves a bar and makes it report: from 300 with a new maximum of 100
    // it sends 100 before setValue is reached. Without the flag that value would overwrite the one
    // in kit_.
    syncing_ = true;
    const KitScroll* h[4] = {&kit_.HScroll1, &kit_.HScroll2, &kit_.HScroll3, &kit_.HScroll4};
    const KitScroll* v[4] = {&kit_.VScroll1, &kit_.VScroll2, &kit_.VScroll3, &kit_.VScroll4};
    for (size_t i = 0; i < 4; ++i) {
        // The range comes first, because setValue cuts its argument to the range in force.
        h_[i]->setRange(0, h[i]->max);
        h_[i]->setValue(h[i]->value);
        v_[i]->setRange(0, v[i]->max);
        v_[i]->setValue(v[i]->value);
    }
    syncing_ = false;
}

bool Design_Button_Baukasten::key_file_selected() const
{
    return !lists2_->selected_file().isEmpty();
}

// ---- steps ----

void Design_Button_Baukasten::next()
{
    // If a picture is still on its way, the call ends here and is made again from the start once
    // the picture has been dealt with.
    if (hold_store(next_, &Design_Button_Baukasten::next))
        return;
    kit_.next(key_file_selected());
    show_scrolls();
    show_pictures();
    show_page();
    // On the text page the user can type straight away.
    if (kit_.Kit_Schritt == 3)
        text_->setFocus();
}

// Going back shows only another page, so it neither waits for pictures nor renews them.
void Design_Button_Baukasten::previous()
{
    kit_.previous();
    show_page();
}

void Design_Button_Baukasten::to_start()
{
    kit_.to_start();
    show_page();
}

void Design_Button_Baukasten::to_end()
{
    if (hold_store(to_end_, &Design_Button_Baukasten::to_end))
        return;
    kit_.to_end(key_file_selected());
    show_scrolls();
    show_pictures();
    show_page();
}

// ---- page 1 ----

void Design_Button_Baukasten::base_taken()
{
    // base_own_ is the size of the file's picture, which may be larger than the decoded one. It is
    // invalid for a base that did not come from a file, and the size of the kit's base counts
    // then.
    const QSize own = base_own_.isValid() ? base_own_ : kit_.Orig_Button_Base.size();
    orig_size_label_->setText(pixel_size_text(own.width(), own.height()));
    show_scrolls();
    show_pictures();
}

bool Design_Button_Baukasten::pictures_pending() const
{
    return base_on_the_way_->pending() || base_paste_->pending() || key_on_the_way_->pending();
}

// Puts a step off while pictures are on their way, and returns true if the caller must stop. The
// button is disabled and the busy cursor shown until picture_settled starts the step again. The
// step then passes through here once more, so a picture asked for in between is waited for too.
bool Design_Button_Baukasten::hold_store(QAbstractButton* button, void (Design_Button_Baukasten::*store)())
{
    // The paste first (it says itself when it fails), then the decode of what it brought.
    if (base_paste_->hold_ok(button, [this, store] { (this->*store)(); }))
        return true;
    if (!pictures_pending())
        return false;
    button->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The cursor and the button are restored before the step runs, because the step may open a
    // dialog or be put off again.
    held_store_ = [this, button, store] {
        unsetCursor();
        button->setEnabled(true);
        (this->*store)();
    };
    return true;
}

void Design_Button_Baukasten::picture_settled()
{
    // With several pictures on their way, the first ones to arrive leave a held step waiting and
    // the last one releases it. The step is taken out of held_store_ as it is queued, so it cannot
    // run twice.
    if (!held_store_ || pictures_pending())
        return;
    // After the answer's own handling, not inside it: the store may ask for a file name.
    QMetaObject::invokeMethod(this, std::exchange(held_store_, nullptr), Qt::QueuedConnection);
}

// At its own size where it fits the kit's base bound (the kit draws with the picture's pixels);
// a larger picture no larger than that bound, keeping its shape: the kit scales it to at most
// 400 x 400 pixels anyway.
void Design_Button_Baukasten::base_from_file(const QString& path, std::shared_ptr<QTemporaryFile> kept)
{
    // kept is captured so that a pasted picture's temporary file lives until it has been decoded;
    // a QTemporaryFile removes its file when it goes. For a file from the list it is empty.
    base_on_the_way_->decode(path, QSize(), [this, kept](const DecodedPicture& d) {
        // The old base stays when decoding fails. show_pictures is not reached on this path, so a
        // held step has to be released here or it would wait on.
        if (d.image.isNull()) {
            picture_settled();
            return;
        }
        kit_.set_base(d.image);
        base_own_ = d.own_size;
        // The original size is offered only if the picture was decoded at its own size. From a
        // picture reduced while decoding it could not be restored.
        orig_size_->setEnabled(kit_.original_size_allowed() && d.image.size() == d.own_size);
        base_taken();
    }, ButtonKit::kBaseDecodeBytes);
}

void Design_Button_Baukasten::base_from_clipboard()
{
    base_paste_->take([this](std::shared_ptr<QTemporaryFile> pasted) {
        // The name is read before the pointer is moved away. Within one call the order of the
        // arguments is not fixed, and pasted could already be empty.
        const QString path = pasted->fileName();
        base_from_file(path, std::move(pasted));
    });
}

void Design_Button_Baukasten::base_from_temporary()
{
    if (kit_.Temp_Pic.isNull())
        return;
    // A paste or file asked for earlier is dropped, otherwise it would arrive later and replace
    // the base chosen now.
    base_paste_->drop();
    base_on_the_way_->drop();
    kit_.set_base(kit_.Temp_Pic);
    // An invalid size makes base_taken show the size of the kit's base instead of that of the last
    // file.
    base_own_ = QSize();
    base_taken();
}

// ---- page 2 ----

void Design_Button_Baukasten::key_from_file(const QString& path)
{
    // A picture that could not be decoded is passed on as a null image, unlike on page 1, where
    // the old one stays. show_pictures then also releases a held step.
    key_on_the_way_->decode(path, QSize(), [this](const DecodedPicture& d) {
        kit_.set_key_picture(d.image);
        show_pictures();
    });
}

void Design_Button_Baukasten::key_from_editor_copy()
{
    // A file still being decoded would otherwise overwrite this picture when it arrives.
    key_on_the_way_->drop();
    kit_.set_key_picture(st_.Editor.Bedien_SelectPic);
    show_pictures();
}

void Design_Button_Baukasten::clear_key_picture()
{
    key_on_the_way_->drop();
    kit_.clear_key_picture();
    // The selection goes too, because next and to_end pass key_file_selected to the kit, and a
    // file still marked would count as chosen.
    lists2_->clear_selection();
    show_pictures();
}

void Design_Button_Baukasten::blink()
{
    // A visible hint is hidden whatever the state, so it also goes out when the mode is switched
    // off or the file is deselected. It comes back only with both in place.
    if (hint_->isVisible())
        hint_->hide();
    else if (transparent_mode_->isChecked() && key_file_selected())
        hint_->show();
}

// ---- page 4 ----

void Design_Button_Baukasten::choose_font()
{
    // Asks for the font first and the colour second. Cancelling the first changes nothing;
    // cancelling the second keeps the old colour but still takes the new font.
    const auto f = PromptService::choose_font(this, kit_.text_font, font_->text());
    if (!f)
        return;
    kit_.text_font = *f;
    if (const auto c = PromptService::choose_colour(this, kit_.text_colour, font_->text()))
        kit_.text_colour = *c;
    // Font and colour are plain fields of the kit, so the text is drawn again once both are
    // settled.
    kit_.Tastentext_zeichnen();
    font_label_->setText(kit_.text_font.family());
    show_pictures();
}

// Cancelling leaves the colour and the picture as they are.
void Design_Button_Baukasten::choose_back_colour()
{
    const auto c = PromptService::choose_colour(this, kit_.text_back_colour, back_colour_->text());
    if (!c)
        return;
    kit_.text_back_colour = *c;
    kit_.Tastentext_zeichnen();
    show_pictures();
}

void Design_Button_Baukasten::store_temporary()
{
    // The result must contain the pictures still on their way, so storing waits for them like a
    // step forward.
    if (hold_store(temp_store_, &Design_Button_Baukasten::store_temporary))
        return;
    kit_.temp_store();
    temp_select_->show();
    // The clipboard is emptied in any case. With no result it stays empty, and an older picture is
    // not mistaken for this one.
    QApplication::clipboard()->clear();
    if (!kit_.Temp_Pic.isNull())
        put_picture_on_clipboard(kit_.Temp_Pic);
}

void Design_Button_Baukasten::store_file()
{
    if (hold_store(file_store_, &Design_Button_Baukasten::store_file))
        return;
    // The result is copied before the dialog opens, and the copy is what gets written. Changes to
    // Picture2 while the dialog is open do not reach the file.
    kit_.Picture3 = kit_.Picture2;
    const QString chosen = trim_blanks(PromptService::save_file(this, QStringLiteral(" Tastenbaukasten Bild speichern unter... "),
                                                                trim_blanks(st_.Pfad_Bilder_temp),
                                                                QStringLiteral("Bitmap-Datei         *.BMP|*.BMP"),
                                                                QStringLiteral("BMP")));
    // An empty name means that the user cancelled.
    if (chosen.isEmpty())
        return;
    if (const WriteResult r = write_bitmap(chosen, kit_.Picture3); !r) {
        PromptService::message(this, with_reason(QStringLiteral("Das Bild wurde nicht gespeichert:"), r),
                               windowTitle(), QMessageBox::Warning);
        return;
    }
    // The new file may lie in a folder that either list shows. refresh keeps the chosen file, so
    // nothing is loaded by it.
    lists1_->refresh();
    lists2_->refresh();
}

// ---- keys and size ----

void Design_Button_Baukasten::focus_preview()
{
    switch (kit_.Kit_Schritt) {
    case 0: base_view_->setFocus(); break;
    case 1: source_view_->setFocus(); break;
    case 2: dest_view_->setFocus(); break;
    default:
        if (!text_->hasFocus())
            result_view_->setFocus();
        break;
    }
}

// Returns true if the key is used up and the control must not see it. Page Up goes forward and
// Page Down back, as the arrows on the buttons beside the pages do not suggest.
bool Design_Button_Baukasten::handle_key(QKeyEvent* k, QObject* watched)
{
    // Other modifiers are masked out. Enter on the number pad carries the keypad modifier and
    // would otherwise not count as a key without modifiers.
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = k->key();
    if (key == Qt::Key_F1 && show_help_) {
        show_help_(QStringLiteral("21"));
        return true;
    }
    if (!mods) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_PageUp) {
            next();
            // The text field still takes its Enter as a line break.
            return !(watched == text_ && key != Qt::Key_PageUp);
        }
        if (key == Qt::Key_PageDown) {
            previous();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) {
        focus_preview();
        return false;
    }
    // The comparison is exact, so Ctrl+Shift or Alt with an arrow finds no bar and goes on to the
    // control.
    const bool shift = mods == Qt::ShiftModifier, ctrl = mods == Qt::ControlModifier;
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Up: dy = -1; break;
    default: return false;
    }
    // Shift scales and Ctrl moves: Shift on page 0 for the base, Shift and Ctrl on page 2 for the
    // key picture, Ctrl on page 3 for the text. Page 1 has no bars, so its arrows are left alone.
    QScrollBar* bar = nullptr;
    const int page = kit_.Kit_Schritt;
    if (page == 0 && shift)
        bar = dx ? h_[3] : v_[3];
    else if (page == 2 && shift)
        bar = dx ? h_[1] : v_[1];
    else if (page == 2 && ctrl)
        bar = dx ? h_[0] : v_[0];
    else if (page == 3 && ctrl)
        bar = dx ? h_[2] : v_[2];
    if (!bar)
        return false;
    bar->setFocus();
    // One of dx and dy is 0, so the sum is the step of the chosen bar. setValue stops at the ends
    // of the range, and its valueChanged updates the kit and the pictures just as a mouse click
    // does.
    bar->setValue(bar->value() + dx + dy);
    return true;
}

bool Design_Button_Baukasten::eventFilter(QObject* watched, QEvent* e)
{
    // The area is watched for its size only, and its events go on to it untouched.
    if (watched == watched_area_) {
        if (e->type() == QEvent::Resize)
            fit_to_area();
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (handle_key(k, watched))
            return true;
    } else if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool arrow = k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
                           k->key() == Qt::Key_Down;
        // The key press gave the focus to the scroll bar. It returns to the preview when the arrow
        // is released with the modifier still down.
        if (arrow && (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            focus_preview();
    }
    return QWidget::eventFilter(watched, e);
}

void Design_Button_Baukasten::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A size set from outside is taken back to size_. fit_to_area changes size_ before it resizes,
    // so its own change passes.
    if (!isMaximized() && !isMinimized() && size() != size_)
        resize(size_);
}

} // namespace kvl
