/*
 * Lets the user browse folders for a picture and leaves the result in st.Eigenschaften, where
 * run_picture_search() reads it. folder_ and names_ are the shared base: changing drive or folder
 * reloads them and calls Create_Picture_Lib(), which fills the thumbnail slots from a given
 * picture index. The scroll bar's value is that index, and search moves it to a hit. Clicks reach
 * pick() through the event filter, which enables ok and starts the larger preview. Thumbnails and
 * preview are decoded in the background, and pictures_settled is emitted when none is left on its
 * way.
 */
#include "designer/properties/ui/picture_search_dialog.h"

#include "common/ui/editor_support.h"
#include "common/language.h"
#include "common/picture_file.h"
#include "common/text_utils.h"
#include "common/ui/input_filters.h"
#include "common/ui/prompt.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/properties/ui/picture_on_the_way.h"
#include "designer/properties/ui/property_context.h"
#include "designer/properties/ui/property_widgets.h"
#include "platform/shell.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStorageInfo>
#include <QToolButton>

namespace kvl {

namespace {

// The trailing value is the same colour with its bytes in blue, green, red order.
const QColor kPicked(0x80, 0x80, 0xFF); // &H00FF8080
const QColor kField(0xF2, 0xF2, 0xF2);
// Left and top edge of the thumbnail field in twips; search line, scroll bar and closing buttons
// are placed relative to them.
constexpr int kFieldLeft = 3690;
constexpr int kFieldTop = 540;

// A child widget does not paint its palette's window colour unless it fills its own background,
// hence the last call.
void set_background(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// A picture's caption in its box: on one line when it fits, else broken after a "_", "-" or
// "." into two; a line still too wide loses its middle.
QString caption_text(const QString& name, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(name) <= width)
        return name;
    // cut is the number of characters on the first line; the last separator that still fits wins.
    // With room for 14 characters of equal width, "pump_station-left.bmp" could break after 5 or
    // 13, so it becomes "pump_station-" and "left.bmp". The loop stops before the full length,
    // which keeps the second line from being empty.
    int cut = -1;
    for (int k = 1; k < name.size(); ++k) {
        const QChar c = name.at(k - 1);
        if ((c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')) && fm.horizontalAdvance(name.left(k)) <= width)
            cut = k;
    }
    // Without a usable break the name stays on one line and is shortened in the middle, so its
    // beginning and its extension remain readable.
    if (cut < 0)
        return fm.elidedText(name, Qt::ElideMiddle, width);
    return name.left(cut) + QLatin1Char('\n') + fm.elidedText(name.mid(cut), Qt::ElideMiddle, width);
}

QLabel* text_label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

// The mark beside ok once a picture is picked.
QPixmap picked_mark()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 3));
    p.drawLine(2, 8, 6, 13);
    p.drawLine(6, 13, 14, 3);
    return pm;
}

} // namespace

// Prepares folder, file names and drive, but no thumbnails: those wait for the first showEvent().
// The decoders are created before anything can ask for a picture.
Design_Picture_Search_Select::Design_Picture_Search_Select(PandrelState& st, QWidget* parent)
    : QDialog(parent, kPropertyDialogFlags),
      st_(st)
{
    setWindowTitle(QStringLiteral("Bildauswahl"));
    texts_.remember_title(this, 788);
    for (auto& t : thumbnails_on_the_way_)
        t = std::make_unique<PictureOnTheWay>(this);
    preview_on_the_way_ = std::make_unique<PictureOnTheWay>(this);
    build();
    // Load: 1. placed, 2. relabelled, 3. the folder of the mode and its drive, 4. Start_Idx.
    place_property_dialog(this);
    Sprachtexte_setzen();
    const Eigenschaften_Uebergabe& e = st_.Eigenschaften;
    // The search mode selects which of two remembered folders to start in, and ok_clicked() stores
    // the folder back by the same test. A folder that is empty or gone is replaced by the program
    // folder.
    QString start = trim_blanks(e.Design_LWPath_SearchMode != 0 ? st_.Pfad_Bilder_temp : st_.Pfad_Bilder);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = st_.App_Pfad;
    fill_drives();
    const QString root = QStorageInfo(start).rootPath();
    int drive = drive_->findData(root);
    // The start folder's volume may be missing from the list, for instance when it was not
    // reported as ready; it is then added so the box can show it.
    if (drive < 0) {
        drive_->addItem(root, root);
        drive = drive_->count() - 1;
    }
    drive_->blockSignals(true);
    drive_->setCurrentIndex(drive);
    drive_->blockSignals(false);
    // set_drive() puts the box back to this entry when a drive cannot be read.
    Laufwerk_Index = drive;
    folder_ = QDir(start).absolutePath();
    names_ = picture_files(folder_);
    fill_dir_list();
    start_idx_ = 0;
}

Design_Picture_Search_Select::~Design_Picture_Search_Select() = default;

void Design_Picture_Search_Select::build()
{
    setFixedSize(twips_to_pixels(10425), twips_to_pixels(6825));
    QFont small = font();

    drive_ = new QComboBox(this);
    drive_->setGeometry(8, 8, 200, 24);
    // activated comes from a choice by the user, not from setCurrentIndex(), so filling the box
    // does not change the folder.
    connect(drive_, &QComboBox::activated, this, [this](int i) { set_drive(i); });
    refresh_ = new QToolButton(this);
    refresh_->setText(QStringLiteral("..."));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setGeometry(212, 8, 24, 24);
    connect(refresh_, &QToolButton::clicked, this, [this] { refresh(); });

    dir_ = new QListWidget(this);
    dir_->setGeometry(8, 36, 228, 150);
    // The row's text is indented and decorated, so the full path travels in the item's user data.
    connect(dir_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        set_folder(item->data(Qt::UserRole).toString());
    });

    build_details_frame();

    // The search above the thumbnails.
    auto* search_caption = text_label(QStringLiteral("Suchen"), this, QRect(twips_to_pixels(kFieldLeft), 10, 48, 20));
    texts_.remember(search_caption, 91);
    search_ = new QLineEdit(this);
    search_->setGeometry(twips_to_pixels(kFieldLeft) + 50, 8, 220, 24);
    select_all_on_focus(search_);
    on_enter(search_, [this] { search(); });
    // A changed text searches from the first picture again; with the same text, repeated Enter
    // goes on from start_idx_.
    connect(search_, &QLineEdit::textChanged, this, [this] { start_idx_ = 0; });

    build_thumbnails();

    picked_mark_ = new QLabel(this);
    picked_mark_->setPixmap(picked_mark());
    picked_mark_->setGeometry(twips_to_pixels(kFieldLeft) + twips_to_pixels(6315) - 220, twips_to_pixels(kFieldTop + 5685) + 12, 16, 16);
    picked_mark_->hide();
    ok_ = texts_.button(QStringLiteral("ok"), 60, this);
    ok_->setGeometry(twips_to_pixels(kFieldLeft) + twips_to_pixels(6315) - 196, twips_to_pixels(kFieldTop + 5685) + 8, 96, 26);
    // Stays off until pick() has a picture. Neither closing button is auto-default, so that Enter
    // in the search field searches instead of closing the dialog.
    ok_->setEnabled(false);
    ok_->setAutoDefault(false);
    cancel_ = texts_.button(QStringLiteral("Abbrechen"), 61, this);
    cancel_->setGeometry(twips_to_pixels(kFieldLeft) + twips_to_pixels(6315) - 96, twips_to_pixels(kFieldTop + 5685) + 8, 96 + 17, 26);
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { ok_clicked(); });
    connect(cancel_, &QPushButton::clicked, this, &Design_Picture_Search_Select::reject);
}

// Details of the picked picture.
void Design_Picture_Search_Select::build_details_frame()
{
    // The value labels start empty and are filled in two steps: pick() sets what name and file
    // tell, preview_arrived() what needs the decoded picture.
    auto* frame1 = texts_.group(QStringLiteral(" Bildauswahl"), 788, this);
    frame1->setGeometry(8, 192, 228, 255);
    data_name_ = text_label(QString(), frame1, QRect(8, 18, 212, 16));
    QFont bold = data_name_->font();
    bold.setBold(true);
    data_name_->setFont(bold);
    auto* file_caption = text_label(QStringLiteral("Datei :"), frame1, QRect(8, 36, 60, 16));
    texts_.remember(file_caption, 3, {}, QStringLiteral(" :"));
    data_number_ = text_label(QString(), frame1, QRect(70, 36, 50, 16));
    data_number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text_label(QStringLiteral("/"), frame1, QRect(124, 36, 8, 16));
    count_ = text_label(QString(), frame1, QRect(134, 36, 60, 16));
    auto* size_caption = text_label(QStringLiteral("-Größe :"), frame1, QRect(8, 52, 80, 16));
    texts_.remember(size_caption, 793, QStringLiteral("-"), QStringLiteral(" :"));
    data_size_ = text_label(QString(), frame1, QRect(90, 52, 90, 16));
    auto* pixel_caption = text_label(QStringLiteral("Pixel"), frame1, QRect(182, 52, 40, 16));
    texts_.remember(pixel_caption, 741);
    auto* format_caption = text_label(QStringLiteral("-Bildformat :"), frame1, QRect(8, 68, 80, 16));
    texts_.remember(format_caption, 1019, QStringLiteral("-"), QStringLiteral(" :"));
    data_format_ = text_label(QString(), frame1, QRect(90, 68, 130, 16));
    auto* bytes_caption = text_label(QStringLiteral("-Größe :"), frame1, QRect(8, 84, 80, 16));
    texts_.remember(bytes_caption, 793, QStringLiteral("-"), QStringLiteral(" :"));
    data_bytes_ = text_label(QString(), frame1, QRect(90, 84, 90, 16));
    auto* bytes_unit = text_label(QStringLiteral("Bytes"), frame1, QRect(182, 84, 40, 16));
    texts_.remember(bytes_unit, 1020);
    preview_ = new QLabel(frame1);
    // This is the largest preview; preview_arrived() resizes the label within the frame to suit
    // the picture.
    preview_->setGeometry(8, 104, twips_to_pixels(1830), twips_to_pixels(1605));
    preview_->setScaledContents(true);
    auto* preview_caption = text_label(QStringLiteral("Vorschau"), frame1, QRect(8, 213, 120, 16));
    texts_.remember(preview_caption, 789);
}

// The thumbnails on their grey field, with the scroll bar beside it.
void Design_Picture_Search_Select::build_thumbnails()
{
    field_ = new QWidget(this);
    field_->setGeometry(twips_to_pixels(kFieldLeft), twips_to_pixels(kFieldTop), twips_to_pixels(6315), twips_to_pixels(5685));
    set_background(field_, kField);
    // Catches the wheel over the gaps between the thumbnails as well.
    field_->installEventFilter(this);
    QFont label_font(QStringLiteral("MS Serif"));
    label_font.setStyleHint(QFont::Serif);
    label_font.setPointSizeF(6.75);
    for (int i = 1; i <= kThumbnails; ++i) {
        // thumbnail_position() counts from 1 and gives twips in the dialog. The frames are
        // children of the field, so the field's origin is taken off.
        const QPoint at = thumbnail_position(i) - QPoint(kFieldLeft, kFieldTop);
        auto* frame = new QFrame(field_);
        frame->setGeometry(twips_to_pixels(at.x()), twips_to_pixels(at.y()), twips_to_pixels(1185), twips_to_pixels(1095));
        frame->setFrameShape(QFrame::Box);
        frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #A0A0A0; }"));
        set_background(frame, Qt::white);
        // Room for two caption lines at the bottom; the picture ends above them.
        const int caption_height = 2 * QFontMetrics(label_font).lineSpacing() + 1;
        const int caption_top = frame->height() - caption_height - 1;
        auto* image = new QLabel(frame);
        // The picture's height is the smaller of its nominal 705 twips and the space above the
        // caption, so a tall font shortens the picture instead of covering it.
        image->setGeometry(twips_to_pixels(180), twips_to_pixels(90), twips_to_pixels(820),
                           std::min(twips_to_pixels(705), caption_top - twips_to_pixels(90)));
        image->setScaledContents(true);
        image->setStyleSheet(QStringLiteral("border: none;"));
        auto* label = new QLabel(frame);
        label->setGeometry(2, caption_top, twips_to_pixels(1185) - 4, caption_height);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(label_font);
        label->setStyleSheet(QStringLiteral("border: none;"));
        set_background(label, Qt::white);
        // Qt gives a mouse event to the innermost widget, so frame, picture and caption each need
        // the filter; thumbnail_of() maps the three to the same number.
        for (QWidget* w : {static_cast<QWidget*>(frame), static_cast<QWidget*>(image), static_cast<QWidget*>(label)})
            w->installEventFilter(this);
        frame->hide();
        // Slots are stored from 0 while i, like the numbers pick() and open_file() take, counts
        // from 1.
        frames_[size_t(i - 1)] = frame;
        images_[size_t(i - 1)] = image;
        labels_[size_t(i - 1)] = label;
    }
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setGeometry(twips_to_pixels(kFieldLeft + 6315), twips_to_pixels(kFieldTop), 17, twips_to_pixels(5685));
    scroll_->setSingleStep(1);
    scroll_->setPageStep(5);
    scroll_->setRange(0, 0);
    // One scroll step is one picture, not a row: the value is the index of the picture in the
    // first slot.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int v) { Create_Picture_Lib(v); });
}

// Lists the mounted volumes anew. The selection is remembered by its root path, because positions
// may shift when a volume comes or goes; if it is gone, the first entry is selected.
void Design_Picture_Search_Select::fill_drives()
{
    const QString current = drive_->currentData().toString();
    drive_->blockSignals(true);
    drive_->clear();
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // Leaves out volumes that cannot be used now, such as a drive without a medium.
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = v.rootPath();
        // A root already listed is skipped. The entry shows root and volume name, such as "C:/
        // [Data]", while lookups use the bare root stored as its data.
        if (drive_->findData(root) < 0)
            drive_->addItem(root == QLatin1String("/") ? root : root + QStringLiteral("  [") + v.displayName() + QLatin1Char(']'),
                            root);
    }
    const int i = drive_->findData(current);
    drive_->setCurrentIndex(i >= 0 ? i : 0);
    drive_->blockSignals(false);
}

// The folder list: the folders from the root down to the shown one, then its sub-folders.
void Design_Picture_Search_Select::fill_dir_list()
{
    dir_->clear();
    QStringList chain;
    QDir d(folder_);
    // Walks up until cdUp() fails at the root, putting each parent in front. "C:/Bilder/Pumpen"
    // gives "C:/", "C:/Bilder" and the folder itself, indented by 0, 2 and 4 blanks; its
    // sub-folders then follow with 6.
    do {
        chain.prepend(d.absolutePath());
    } while (d.cdUp());
    int depth = 0;
    for (const QString& path : chain) {
        // The root has no file name of its own, so its path is shown instead.
        const QString name = depth == 0 ? path : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("\u25BE ") + name, dir_);
        item->setData(Qt::UserRole, path);
        ++depth;
    }
    // Has to happen before the sub-folders are added: at this moment the last row is the shown
    // folder.
    if (dir_->count() > 0)
        dir_->setCurrentRow(dir_->count() - 1);
    const QStringList subs = QDir(folder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& s : subs) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("\u25B8 ") + s, dir_);
        item->setData(Qt::UserRole, QDir(folder_).filePath(s));
    }
}

// Changes folder_, names_ and the folder list together, since the thumbnails combine folder and
// names into paths. The search and the view start again at the first picture; an earlier pick
// stays valid because it is kept as a full path.
void Design_Picture_Search_Select::set_folder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    folder_ = QDir(folder).absolutePath();
    names_ = picture_files(folder_);
    fill_dir_list();
    start_idx_ = 0;
    Create_Picture_Lib(0);
}

// Opens a drive at its root and returns true. An unreadable one is reported, the box returns to
// its former entry, and folder and thumbnails remain as they were.
bool Design_Picture_Search_Select::set_drive(int index)
{
    const QString root = drive_->itemData(index).toString();
    const QDir d(root);
    if (root.isEmpty() || !d.exists() || !d.isReadable()) {
        PromptService::message(this, QStringLiteral("Zugriffsfehler bei gewähltem Laufwerk !"),
                               QStringLiteral("Laufwerk-Error"), QMessageBox::Warning);
        drive_->blockSignals(true);
        drive_->setCurrentIndex(Laufwerk_Index);
        drive_->blockSignals(false);
        return false;
    }
    drive_->blockSignals(true);
    drive_->setCurrentIndex(index);
    drive_->blockSignals(false);
    set_folder(root);
    return true;
}

// Refills the thumbnail slots from the picture with index first. Captions and frames appear at
// once, the pictures as their decodes arrive.
void Design_Picture_Search_Select::Create_Picture_Lib(int first)
{
    last_loads_ = 0;
    const int n = int(names_.size());
    // Without blocking, setValue() would emit valueChanged and run this method again from within
    // itself.
    scroll_->blockSignals(true);
    // The range ends at the last picture, not at the last full page: 30 pictures give 0 to 29.
    // search() relies on this to bring a hit into the first slot; an empty folder gives 0 to 0.
    scroll_->setMaximum(qMax(0, n - 1));
    scroll_->setValue(qBound(0, first, qMax(0, n - 1)));
    scroll_->blockSignals(false);
    for (int i = 0; i < kThumbnails; ++i) {
        thumbnails_on_the_way_[size_t(i)]->drop(); // no longer shown: never delivered, skipped when not begun
        images_[size_t(i)]->clear();
        paths_[size_t(i)].clear();
        numbers_[size_t(i)] = 0;
    }
    count_->setText(QString::number(n));
    const QList<Thumbnail> shown = thumbnails_from(folder_, names_, first);
    // The first slot stands for all, as build_thumbnails() gives them the same size.
    const QSize thumbnail = images_[0]->size();
    for (int i = 0; i < kThumbnails; ++i) {
        if (i >= shown.size()) {
            frames_[size_t(i)]->hide();
            continue;
        }
        const Thumbnail& t = shown[i];
        // Decoded at thumbnail size away from the window thread; shown when it arrives.
        thumbnails_on_the_way_[size_t(i)]->decode(t.path, thumbnail,
                                                  [this, i](const DecodedPicture& d) { thumbnail_arrived(i, d); });
        // loads_ counts decodes started over the dialog's life, last_loads_ those of this fill.
        ++loads_;
        ++last_loads_;
        paths_[size_t(i)] = t.path;
        // The list index counts from 0, the number shown in the details from 1.
        numbers_[size_t(i)] = t.index + 1;
        captions_[size_t(i)] = trim_blanks(t.name);
        QLabel* caption = labels_[size_t(i)];
        caption->setText(caption_text(captions_[size_t(i)], caption->fontMetrics(), caption->width() - 2));
        caption->setToolTip(captions_[size_t(i)]);
        images_[size_t(i)]->setToolTip(t.name);
        frames_[size_t(i)]->show();
    }
    // Slots now hold other pictures, so the highlight has to be worked out again; a picked picture
    // scrolled back into view gets it back.
    colour_frames();
    // Needed even though nothing arrived yet: it sets the busy pointer, or for an empty folder
    // clears it and reports the pictures as settled.
    picture_arrived();
}

int Design_Picture_Search_Select::pictures_pending() const
{
    int n = preview_on_the_way_->pending() ? 1 : 0;
    for (const auto& t : thumbnails_on_the_way_)
        n += t->pending() ? 1 : 0;
    return n;
}

// A picture that could not be decoded still counts as arrived and leaves its slot blank, so the
// wait ends for it too.
void Design_Picture_Search_Select::thumbnail_arrived(int i, const DecodedPicture& d)
{
    ++arrived_;
    if (!d.image.isNull())
        images_[size_t(i)]->setPixmap(QPixmap::fromImage(d.image));
    picture_arrived();
}

// The field shows the busy pointer while thumbnails are on their way.
void Design_Picture_Search_Select::picture_arrived()
{
    // The decoder gives up its ticket before calling back, so the picture just arriving is no
    // longer counted and the last arrival finds zero.
    if (pictures_pending() > 0) {
        field_->setCursor(Qt::BusyCursor);
        return;
    }
    field_->unsetCursor();
    Q_EMIT pictures_settled();
}

void Design_Picture_Search_Select::colour_frames()
{
    for (int i = 0; i < kThumbnails; ++i) {
        const bool picked = !paths_[size_t(i)].isEmpty() && paths_[size_t(i)] == picked_path_;
        set_background(frames_[size_t(i)], picked ? kPicked : Qt::white);
        set_background(labels_[size_t(i)], picked ? kPicked : Qt::white);
    }
}

// Takes a slot number from 1; numbers out of range and empty slots change nothing. The path is
// remembered rather than the slot, so the pick survives scrolling.
void Design_Picture_Search_Select::pick(int i)
{
    if (i < 1 || i > kThumbnails || paths_[size_t(i - 1)].isEmpty())
        return;
    ok_->setEnabled(true);
    picked_mark_->show();
    data_number_->setText(QString::number(numbers_[size_t(i - 1)]));
    const QString label = captions_[size_t(i - 1)];
    data_name_->setText(picture_display_name(label));
    if (const auto format = picture_format(label))
        data_format_->setText(*format);
    const QString path = trim_blanks(paths_[size_t(i - 1)]);
    picked_path_ = path;
    // Comes after picked_path_ is set, because the colours are chosen by comparing with it.
    colour_frames();
    data_bytes_->setText(QString::number(QFileInfo(path).size()));
    // Size and preview follow once the picture arrives, decoded no larger than the preview.
    preview_on_the_way_->decode(path, QSize(twips_to_pixels(1830), twips_to_pixels(1605)),
                                [this](const DecodedPicture& d) { preview_arrived(d); });
    // The preview now counts as pending, so the busy pointer appears until it arrives.
    picture_arrived();
}

void Design_Picture_Search_Select::preview_arrived(const DecodedPicture& d)
{
    ++arrived_;
    // own_size is the size of the picture in its file, not of the reduced image: a 1920 x 1080
    // file is listed as "1920 x 1080" although the preview is far smaller.
    const QSize size = d.image.isNull() ? QSize() : d.own_size;
    if (!d.image.isNull())
        data_size_->setText(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
    const QSizeF fit = preview_size(size.width(), size.height());
    preview_->resize(twips_to_pixels(fit.width()), twips_to_pixels(fit.height()));
    if (d.image.isNull())
        preview_->clear();
    else
        preview_->setPixmap(QPixmap::fromImage(d.image));
    picture_arrived();
}

void Design_Picture_Search_Select::open_file(int i)
{
    if (i >= 1 && i <= kThumbnails && !paths_[size_t(i - 1)].isEmpty())
        shell_open(trim_blanks(paths_[size_t(i - 1)]));
}

// Looks for the text from start_idx_ on and picks the hit. The next start is stored first, even
// without a hit, so that pressing Enter again continues from there.
void Design_Picture_Search_Select::search()
{
    const PictureSearchStep step = search_pictures(names_, search_->text(), start_idx_);
    start_idx_ = step.next_start;
    if (!step.found)
        return;
    // setValue() emits valueChanged only when the value changes, and that signal fills the
    // thumbnails. If the bar already stands at the hit, the slots are filled directly. Either way
    // the hit is in the first slot when pick(1) runs.
    if (scroll_->value() != *step.found)
        scroll_->setValue(*step.found);
    else
        Create_Picture_Lib(*step.found);
    pick(1);
}

// Rereads drives and files of the current folder, for volumes or pictures added while the dialog
// is open.
void Design_Picture_Search_Select::refresh()
{
    fill_drives();
    names_ = picture_files(folder_);
    Create_Picture_Lib(start_idx_);
}

// Hands over the picked path and remembers the folder for the next search in this mode. The button
// is enabled by pick(), so a path is there.
void Design_Picture_Search_Select::ok_clicked()
{
    Eigenschaften_Uebergabe& e = st_.Eigenschaften;
    e.Design_SelPicture_LWPathFile = picked_path_;
    (e.Design_LWPath_SearchMode != 0 ? st_.Pfad_Bilder_temp : st_.Pfad_Bilder) = folder_;
    accept();
}

void Design_Picture_Search_Select::reject()
{
    // "Abbrechen", Esc and the close box.
    st_.Eigenschaften.Design_SelPicture_LWPathFile = kPictureCancelled;
    // The cancel mark is set before closing, or the caller would read the result of an earlier
    // search. The remembered folder is left as it was.
    QDialog::reject();
}

void Design_Picture_Search_Select::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The first fill waits until the dialog is shown; being hidden and shown again does not load
    // the pictures a second time.
    if (!filled_) {
        filled_ = true;
        Create_Picture_Lib(start_idx_);
    }
    search_->setFocus();
}

// Gives the slot number from 1 that pick() and open_file() expect, and 0 for a widget that belongs
// to no thumbnail.
int Design_Picture_Search_Select::thumbnail_of(QObject* o) const
{
    for (int i = 0; i < kThumbnails; ++i) {
        if (o == frames_[size_t(i)] || o == images_[size_t(i)] || o == labels_[size_t(i)])
            return i + 1;
    }
    return 0;
}

bool Design_Picture_Search_Select::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel && (watched == field_ || thumbnail_of(watched) > 0)) {
        // The wheel is passed to the scroll bar, so it scrolls wherever the pointer stands on the
        // field.
        QCoreApplication::sendEvent(scroll_, e);
        return true;
    }
    const int i = thumbnail_of(watched);
    if (i == 0)
        return QDialog::eventFilter(watched, e);
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        pick(i);
        return true;
    }
    // A double click opens the file from the picture itself, not from caption or border. Its first
    // press has already picked the thumbnail.
    if (e->type() == QEvent::MouseButtonDblClick && watched == images_[size_t(i - 1)]) {
        open_file(i);
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Runs the search modally. The result is read from the shared state instead of exec()'s return
// value, as both ok and cancelling write it there.
QString run_picture_search(PandrelState& st, QWidget* parent)
{
    Design_Picture_Search_Select dialog(st, parent);
    dialog.exec();
    return trim_blanks(st.Eigenschaften.Design_SelPicture_LWPathFile);
}

// Tells a usable result from an empty one, the cancel mark and a path that is no existing file, so
// callers can test the returned text directly.
bool picture_picked(const QString& result)
{
    const QString r = trim_blanks(result);
    return !r.isEmpty() && r != kPictureCancelled && QFileInfo(r).isFile();
}

} // namespace kvl
