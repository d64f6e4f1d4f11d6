/*
 * Shows a folder tree in a dialog and returns the chosen path with native separators, or an empty
 * string on Cancel. `Ordner_auswaehlen` is the way in: it either passes the request to the prompt
 * service or runs a `FolderBrowser`. The tree's current index is the one record of the choice; the
 * OK button and the status line are derived from it on each change, and the result is read from it
 * after the dialog closes. QFileSystemModel reads folders in the background, so a preselected
 * folder has to be kept in view while rows are still arriving.
 */
#include "common/ui/folder_picker.h"

#include "common/ui/prompt.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace kvl {

namespace {
const QString kAuswahl = QStringLiteral("Auswahl: ");
}

// The prefix stays whole and only the path is shortened: at a width of 300 with a prefix of 60,
// the path gets 240 pixels. Cutting in the middle keeps the drive and the last folder readable. If
// the prefix alone fills the width, the path stays uncut.
QString status_line_text(const QString& path, const QFontMetrics& metrics, int width)
{
    const int room = width - metrics.horizontalAdvance(kAuswahl);
    QString shown = path;
    if (room > 0)
        shown = metrics.elidedText(path, Qt::ElideMiddle, room);
    return kAuswahl + shown;
}

// The order inside matters: the model and tree exist before the selection signal is connected, and
// that before the initial folder is selected, so the preselection enables OK like a click does.
// The new style can be resized and has a button for new folders; the old one is fixed to its size
// hint.
FolderBrowser::FolderBrowser(const Options& options, QWidget* owner)
    : QDialog(owner, options.new_style ? Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                       : Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                             Qt::MSWindowsFixedSizeDialogHint),
      options_(options)
{
    setObjectName(QStringLiteral("Ordner_auswaehlen"));
    setWindowTitle(QStringLiteral("Ordner suchen"));
    auto* layout = new QVBoxLayout(this);

    // "$" means no title, but only together with the status line; without one it is shown as it
    // stands.
    QString title = options.title;
    if (options.status_line && title == QLatin1String("$"))
        title.clear();
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setWordWrap(true);
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setVisible(options.status_line);
    // An explicit minimum replaces the one QLabel derives from its text, so a long path cannot
    // force the dialog wider.
    status_->setMinimumWidth(100);
    layout->addWidget(status_);

    model_ = new QFileSystemModel(this);
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
    if (options.with_files)
        filters |= QDir::Files;
    model_->setFilter(filters);
    // Bars renaming and other edits through the tree; `new_folder()` creates its folder through
    // QDir instead.
    model_->setReadOnly(true);
    const QString root = options.root_folder.isEmpty() ? QString() : QDir::cleanPath(options.root_folder);
    // Tells the model what to read and watch; it does not limit the view. That is done by
    // setRootIndex below, and without a root folder the tree starts at the drives.
    model_->setRootPath(root.isEmpty() ? QDir::rootPath() : root);

    tree_ = new QTreeView(this);
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setModel(model_);
    // Column 0 holds the name; size, type and date are hidden.
    for (int c = 1; c < model_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->header()->hide();
    tree_->setMinimumSize(300, 300);
    if (!root.isEmpty())
        tree_->setRootIndex(model_->index(root));
    layout->addWidget(tree_);

    auto* buttons = new QDialogButtonBox(this);
    if (options.new_style) {
        auto* make = buttons->addButton(QStringLiteral("Neuer Ordner"), QDialogButtonBox::ActionRole);
        make->setObjectName(QStringLiteral("new_folder"));
        connect(make, &QPushButton::clicked, this, [this] { new_folder(); });
    }
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ok_->setEnabled(false);

    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selection_changed(); });

    if (!options.initial_folder.isEmpty() && QFileInfo::exists(options.initial_folder) && select_path(options.initial_folder)) {
        // The folders above the choice are read in the background and push it down: keep it in
        // view until the user scrolls, clicks or types in the tree.
        follow_choice_ = true;
        tree_->viewport()->installEventFilter(this);
        tree_->installEventFilter(this);
        tree_->verticalScrollBar()->installEventFilter(this);
        // The zero timer waits until the view has taken in the new rows, as scrolling at once
        // would use the old positions. The flag is tested again when the timer fires, because the
        // user may have taken over in between.
        const auto follow = [this] {
            if (follow_choice_)
                QTimer::singleShot(0, this, [this] {
                    if (follow_choice_ && tree_->currentIndex().isValid())
                        tree_->scrollTo(tree_->currentIndex());
                });
        };
        connect(model_, &QAbstractItemModel::rowsInserted, this, follow);
        connect(model_, &QAbstractItemModel::layoutChanged, this, follow);
    }
    // Comes last so that the size hint covers all the widgets.
    if (!options.new_style)
        setFixedSize(sizeHint());
}

// Makes the path current in the tree; false leaves the selection as it was, when the model does
// not know the path or it lies outside the root.
bool FolderBrowser::select_path(const QString& path)
{
    const QModelIndex idx = model_->index(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!idx.isValid())
        return false;
    // Below the root only.
    if (tree_->rootIndex().isValid()) {
        // Climbs from the target until it meets the root or runs out of parents. With the root
        // D:/a, D:/a/b/c arrives after two steps, while D:/x passes the drive and ends invalid.
        // The root itself is accepted.
        QModelIndex p = idx;
        while (p.isValid() && p != tree_->rootIndex())
            p = p.parent();
        if (!p.isValid())
            return false;
    }
    // A row shows only when all its parents are open. The target itself is not expanded.
    for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
        tree_->expand(p);
    tree_->setCurrentIndex(idx);
    tree_->scrollTo(idx);
    return true;
}

// With files in the tree, this can be a file as well as a folder.
QString FolderBrowser::selected_path() const
{
    const QModelIndex idx = tree_->currentIndex();
    if (!idx.isValid())
        return {};
    return QDir::toNativeSeparators(model_->filePath(idx));
}

QString FolderBrowser::status_text() const
{
    return status_->text();
}

// `status_path_` keeps the full path because the label may hold a shortened one; `resizeEvent()`
// needs the full one to shorten it anew.
void FolderBrowser::selection_changed()
{
    status_path_ = selected_path();
    ok_->setEnabled(!status_path_.isEmpty());
    if (status_path_.isEmpty())
        status_->clear();
    else
        status_->setText(status_line_text(status_path_, status_->fontMetrics(), status_->width()));
}

// Watches the tree, its viewport and its scroll bar once a folder was preselected. The first
// press, wheel turn or key ends the following for good; the event itself still goes on to the
// widget.
bool FolderBrowser::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        follow_choice_ = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void FolderBrowser::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!status_path_.isEmpty())
        status_->setText(status_line_text(status_path_, status_->fontMetrics(), status_->width()));
}

void FolderBrowser::new_folder()
{
    QString parent = selected_path();
    if (parent.isEmpty())
        return;
    // With a file selected, the new folder goes beside it: for D:/a/b.txt the parent is D:/a.
    if (!QFileInfo(parent).isDir())
        parent = QFileInfo(parent).absolutePath();
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Neuer Ordner"), QStringLiteral("Name :"),
                                               QLineEdit::Normal, QStringLiteral("Neuer Ordner"), &ok)
                             .trimmed();
    // A separator would turn the name into a path of several levels, so such a name ends the
    // command without a message, just as Cancel does.
    if (!ok || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return;
    QDir d(parent);
    // mkdir also fails for a name that already exists; the selection then stays where it was.
    if (d.mkdir(name))
        select_path(d.filePath(name));
}

// The kind of responder decides: only a `DialogResponder` leads to the browser. Any other, or
// none, gets title and initial folder through `choose_folder`, where root, style and files play no
// part. The "$" title is cleared here too, since that way does not pass the constructor.
QString Ordner_auswaehlen(const QString& title, const QString& initial_folder, QWidget* owner, bool status_line,
                          const QString& root_folder, bool new_style, bool with_files)
{
    // Tests and scripted runs answer through the prompt service; on screen the browser is shown.
    if (!dynamic_cast<DialogResponder*>(PromptService::responder().get())) {
        QString shown = title;
        if (status_line && shown == QLatin1String("$"))
            shown.clear();
        return PromptService::choose_folder(owner, shown, initial_folder);
    }
    FolderBrowser::Options o;
    o.title = title;
    o.initial_folder = initial_folder;
    o.root_folder = root_folder;
    o.status_line = status_line;
    o.new_style = new_style;
    o.with_files = with_files;
    FolderBrowser dlg(o, owner);
    if (dlg.exec() != QDialog::Accepted)
        return {};
    return dlg.selected_path();
}

} // namespace kvl
