/*
 * Carries each question to the user from a static PromptService call to one shared responder and
 * back. The call fills a PromptRequest, the current responder returns a PromptAnswer, and the call
 * picks the button, path, colour or font out of it. DialogResponder opens real dialogs, while the
 * failing and scripted responders answer without a window and report surprises through the failure
 * handler. Handler, language flag and current responder are function-local statics shared by the
 * whole process, so a responder or language must be set before the prompt it is meant for.
 */
#include "common/ui/prompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

namespace kvl {

namespace {

// The font's face by the name its family gives it ("Book", "Regular"). Without one the font
// dialog takes the first face of the font's weight, which may be slanted ("Oblique" is not
// italic to Qt). Of the faces of that weight and slant the plainest is taken: the exact slant
// first, then the shortest name ("Book" before "Condensed").
QFont with_style_name(QFont f)
{
    // A face the caller has already named is kept as it is.
    if (!f.styleName().isEmpty())
        return f;
    // Italic and oblique count as the same here; the score below tells them apart.
    const auto slanted = [](QFont::Style s) { return s != QFont::StyleNormal; };
    QString best;
    // Read only once best is filled, so the starting 0 never competes with a real score.
    int best_score = 0;
    for (const QString& style : QFontDatabase::styles(f.family())) {
        const QFont face = QFontDatabase::font(f.family(), style, 10);
        if (face.weight() != f.weight() || slanted(face.style()) != slanted(f.style()))
            continue;
        // The 1000 outweighs the length of a usual style name. For an italic font, "Italic" scores
        // 6 and "Oblique" 1007, so the exact slant wins; for an upright one "Book" scores 4 and
        // "Condensed" 9.
        const int score = (face.style() == f.style() ? 0 : 1000) + int(style.size());
        if (best.isEmpty() || score < best_score) {
            best = style;
            best_score = score;
        }
    }
    // With no face of that weight and slant the font goes back unchanged.
    if (!best.isEmpty())
        f.setStyleName(best);
    return f;
}

// Returned by reference, so that set_prompt_failure_handler() assigns the same object that
// report_prompt_failure() calls. A static inside a function is built on first use, whatever the
// order in which other statics are initialised.
std::function<void(const QString&)>& failure_handler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

bool& german_dialogs_flag()
{
    static bool german = false;
    return german;
}

// Never null: it starts with real dialogs, and install_responder() replaces a null pointer by a
// new DialogResponder. The prompt functions rely on this and call through it without a check.
std::shared_ptr<PromptResponder>& current_responder()
{
    static std::shared_ptr<PromptResponder> r = std::make_shared<DialogResponder>();
    return r;
}

// There is no default case, so a compiler can warn when a new kind is not named here.
QString kind_name(PromptKind k)
{
    switch (k) {
    case PromptKind::Message: return QStringLiteral("message");
    case PromptKind::Question: return QStringLiteral("question");
    case PromptKind::OpenFile: return QStringLiteral("open-file dialog");
    case PromptKind::SaveFile: return QStringLiteral("save-file dialog");
    case PromptKind::Folder: return QStringLiteral("folder dialog");
    case PromptKind::Colour: return QStringLiteral("colour dialog");
    case PromptKind::Font: return QStringLiteral("font dialog");
    }
    return {};
}

QString describe(const PromptRequest& r)
{
    // One arg() call with all three strings replaces the markers in a single pass, so a "%1"
    // inside the user's text is not filled in again.
    return QStringLiteral("%1 \"%2\" (title \"%3\")").arg(kind_name(r.kind), r.text, r.title);
}

// The answer that blocks nothing and changes nothing: Cancel, No or an empty path.
PromptAnswer refusal(const PromptRequest& r)
{
    // Path and colour keep their empty and invalid defaults, which callers read as cancelled.
    PromptAnswer a;
    if (r.kind == PromptKind::Message)
        a.button = QMessageBox::Ok;
    else if (r.kind == PromptKind::Question) {
        // Yes|No|Cancel gives Cancel, Yes|No gives No, and a question with neither gives Ok.
        if (r.buttons & QMessageBox::Cancel)
            a.button = QMessageBox::Cancel;
        else if (r.buttons & QMessageBox::No)
            a.button = QMessageBox::No;
        else
            a.button = QMessageBox::Ok;
    } else
        a.button = QMessageBox::Cancel;
    return a;
}

// Prompts whose scripts match the title (they have no text of their own).
PromptAnswer make_answer(QMessageBox::StandardButton button, const QString& path = {})
{
    PromptAnswer a;
    a.button = button;
    a.path = path;
    return a;
}

// Tells ScriptedResponder::respond() which field to search: the title for file, folder, colour and
// font dialogs, the text for messages and questions.
bool is_titled_kind(PromptKind k)
{
    return k != PromptKind::Message && k != PromptKind::Question;
}

// "*.Txt;*.csv" becomes "*.Txt *.txt *.TXT *.csv *.CSV": each pattern as written, then in lower
// and upper case, with repeats dropped. Semicolons and white space both separate patterns.
QString case_variants(const QString& patterns)
{
    QStringList out;
    const auto parts = patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& p : parts)
        for (const QString& v : {p, p.toLower(), p.toUpper()})
            if (!out.contains(v))
                out << v;
    return out.join(QLatin1Char(' '));
}

} // namespace

// The flag is read while a message box or file dialog is being built, so a change reaches the next
// one and not one already open.
void set_german_dialogs(bool german)
{
    german_dialogs_flag() = german;
}

bool german_dialogs()
{
    return german_dialogs_flag();
}

void set_prompt_failure_handler(std::function<void(const QString&)> handler)
{
    failure_handler() = std::move(handler);
}

void report_prompt_failure(const QString& what)
{
    // An empty handler tests false, so setting one brings the warning back.
    if (failure_handler())
        failure_handler()(what);
    else
        qWarning("prompt: %s", qPrintable(what));
}

// A '|' anywhere selects the first form: "Text|*.a;*.b" becomes "Text (*.a *.A *.b *.B)". An empty
// filter gives an empty result.
QString qt_file_filter(const QString& filter)
{
    QStringList entries;
    if (filter.contains(QLatin1Char('|'))) {
        const QStringList parts = filter.split(QLatin1Char('|'));
        // Captions and patterns come in pairs; a last part without a partner, such as the empty
        // one after a closing '|', is left out.
        for (int i = 0; i + 1 < parts.size(); i += 2)
            entries << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), case_variants(parts[i + 1]));
    } else {
        // The first group is greedy, so the last parentheses hold the patterns: "Scans (old)
        // (*.a)" keeps "Scans (old) " as its caption. The caption keeps its trailing space, which
        // is why the entry is put together again without adding one.
        static const QRegularExpression entry(QStringLiteral("^(.*)\\(([^()]*)\\)\\s*$"));
        for (const QString& e : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
            const auto m = entry.match(e);
            if (m.hasMatch())
                entries << QStringLiteral("%1(%2)").arg(m.captured(1), case_variants(m.captured(2)));
            else
                entries << e;
        }
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

// A text of Qt's own that its loaded translation leaves English.
bool untranslated(const char* context, const char* source)
{
    // translate() hands back the source text when it finds no translation, so equality is the
    // test. A translation spelled like its source counts as missing too.
    return QCoreApplication::translate(context, source) == QLatin1String(source);
}

// Qt's own captions are English unless its translation is loaded; a German program names the
// standard buttons that translation misses here.
void set_german_button_texts(QMessageBox& box)
{
    if (!german_dialogs())
        return;
    // The qt strings are lookup keys and must match Qt's source texts exactly, with the '&'.
    const struct {
        QMessageBox::StandardButton button;
        const char* qt;
        const char* german;
    } names[] = {{QMessageBox::Yes, "&Yes", "Ja"},
                 {QMessageBox::No, "&No", "Nein"},
                 {QMessageBox::Cancel, "Cancel", "Abbrechen"},
                 {QMessageBox::Ok, "OK", "OK"}};
    // button() returns null for a button this box does not have. Each caption is tested by itself,
    // so those Qt has translated stay.
    for (const auto& n : names)
        if (QAbstractButton* b = box.button(n.button); b && untranslated("QPlatformTheme", n.qt))
            b->setText(QString::fromUtf8(n.german));
}

void set_german_labels(QFileDialog& dlg, bool save)
{
    if (!german_dialogs())
        return;
    // The accept button's key and German text both depend on whether the dialog saves or opens.
    const struct {
        QFileDialog::DialogLabel label;
        const char* context;
        const char* qt;
        const char* german;
    } labels[] = {{QFileDialog::LookIn, "QFileDialog", "Look in:", "Suchen in:"},
                  {QFileDialog::FileName, "QFileDialog", "File &name:", "Dateiname:"},
                  {QFileDialog::FileType, "QFileDialog", "Files of type:", "Dateityp:"},
                  {QFileDialog::Accept, "QFileDialog", save ? "&Save" : "&Open", save ? "Speichern" : "Öffnen"},
                  {QFileDialog::Reject, "QPlatformTheme", "Cancel", "Abbrechen"}};
    for (const auto& l : labels)
        if (untranslated(l.context, l.qt))
            dlg.setLabelText(l.label, QString::fromUtf8(l.german));
}

} // namespace

namespace {

// Qt hands the activation to a dialog's parent when the dialog closes; the parent may lie behind the
// window the user was working in (a terminal in front of the main window). That window gets it back.
class ActiveWindowKeeper {
public:
    // Must be built before the dialog opens, while the user's window is still the active one. The
    // members are QPointers because that window or its control may be deleted while the dialog
    // runs; they then turn null.
    ActiveWindowKeeper() : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}
    ~ActiveWindowKeeper()
    {
        // Nothing to give back when no window of the program was active, when it has since been
        // closed, hidden or minimized, or when it is active again already.
        if (!window_ || !window_->isVisible() || window_->isMinimized() || QApplication::activeWindow() == window_)
            return;
        window_->raise();
        window_->activateWindow();
        // The control may have moved to another window meanwhile; then its focus is left alone.
        if (focus_ && focus_->window() == window_)
            focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    ActiveWindowKeeper(const ActiveWindowKeeper&) = delete;
    ActiveWindowKeeper& operator=(const ActiveWindowKeeper&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

} // namespace

PromptAnswer DialogResponder::respond(QWidget* parent, const PromptRequest& r)
{
    // Declared first, so it is destroyed last: the dialogs below end with their own scopes before
    // the activation is given back.
    const ActiveWindowKeeper keep_active;
    PromptAnswer a;
    switch (r.kind) {
    case PromptKind::Message:
    case PromptKind::Question: {
        QMessageBox box(r.icon, r.title, r.text, r.buttons, parent);
        box.setTextFormat(Qt::PlainText); // paths, names and reasons are shown as they are, never rendered
        set_german_button_texts(box);
        if (r.default_button != QMessageBox::NoButton)
            box.setDefaultButton(r.default_button);
        a.button = static_cast<QMessageBox::StandardButton>(box.exec());
        break;
    }
    case PromptKind::OpenFile:
    case PromptKind::SaveFile: {
        QFileDialog dlg(parent, r.title, r.directory, qt_file_filter(r.filter));
        set_german_labels(dlg, r.kind == PromptKind::SaveFile);
        if (r.kind == PromptKind::SaveFile) {
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setFileMode(QFileDialog::AnyFile);
            if (!r.default_suffix.isEmpty())
                dlg.setDefaultSuffix(r.default_suffix);
            // The name is joined to the start folder: "/data" and "a.txt" preselect "/data/a.txt".
            // filePath() returns an absolute name as it is.
            if (!r.file_name.isEmpty())
                dlg.selectFile(QDir(r.directory).filePath(r.file_name));
        } else {
            dlg.setAcceptMode(QFileDialog::AcceptOpen);
            dlg.setFileMode(QFileDialog::ExistingFile);
        }
        // Only the first selected path is passed on. On cancel the path stays empty, which
        // open_file() and save_file() return as it is.
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            a.path = dlg.selectedFiles().constFirst();
            a.button = QMessageBox::Ok;
        } else
            a.button = QMessageBox::Cancel;
        break;
    }
    case PromptKind::Folder:
        a.path = QFileDialog::getExistingDirectory(parent, r.title, r.directory);
        // The static call has no separate result for cancelling, so the button is derived from the
        // path.
        a.button = a.path.isEmpty() ? QMessageBox::Cancel : QMessageBox::Ok;
        break;
    case PromptKind::Colour: {
        const QColor c = QColorDialog::getColor(r.colour, parent, r.title);
        a.colour = c;
        a.button = c.isValid() ? QMessageBox::Ok : QMessageBox::Cancel;
        break;
    }
    case PromptKind::Font: {
        bool ok = false;
        // getFont() returns the initial font when cancelled, so only ok tells a choice from a
        // cancel.
        a.font = QFontDialog::getFont(&ok, with_style_name(r.font), parent, r.title);
        a.button = ok ? QMessageBox::Ok : QMessageBox::Cancel;
        break;
    }
    }
    return a;
}

// Reports first, then answers without opening a window, so the calling code runs on as if the user
// had declined.
PromptAnswer FailingResponder::respond(QWidget*, const PromptRequest& r)
{
    report_prompt_failure(QStringLiteral("unexpected %1").arg(describe(r)));
    return refusal(r);
}

ScriptedResponder& ScriptedResponder::expect_message(const QString& contains)
{
    expected_.append({PromptKind::Message, contains, make_answer(QMessageBox::Ok)});
    return *this;
}

ScriptedResponder& ScriptedResponder::expect_question(const QString& contains, QMessageBox::StandardButton answer)
{
    expected_.append({PromptKind::Question, contains, make_answer(answer)});
    return *this;
}

ScriptedResponder& ScriptedResponder::expect_file(const QString& contains, const QString& path)
{
    // Stored as OpenFile for saving as well; respond() lets this kind match a SaveFile request.
    expected_.append({PromptKind::OpenFile, contains, make_answer(path.isEmpty() ? QMessageBox::Cancel : QMessageBox::Ok, path)});
    return *this;
}

ScriptedResponder& ScriptedResponder::expect_folder(const QString& contains, const QString& path)
{
    expected_.append({PromptKind::Folder, contains, make_answer(path.isEmpty() ? QMessageBox::Cancel : QMessageBox::Ok, path)});
    return *this;
}

ScriptedResponder& ScriptedResponder::expect_colour(const QColor& answer, const QString& contains)
{
    PromptAnswer a;
    a.colour = answer;
    a.button = answer.isValid() ? QMessageBox::Ok : QMessageBox::Cancel;
    expected_.append({PromptKind::Colour, contains, a});
    return *this;
}

ScriptedResponder& ScriptedResponder::expect_font(const std::optional<QFont>& answer, const QString& contains)
{
    PromptAnswer a;
    // The default font only fills the field when there is no answer; choose_font() sees Cancel and
    // ignores it.
    a.font = answer.value_or(QFont());
    a.button = answer ? QMessageBox::Ok : QMessageBox::Cancel;
    expected_.append({PromptKind::Font, contains, a});
    return *this;
}

PromptAnswer ScriptedResponder::respond(QWidget* parent, const PromptRequest& r)
{
    // Recorded before any check, so refused prompts appear in seen() too, and both lists keep the
    // same index for the same prompt.
    seen_.append(r);
    seen_parents_.append(parent);
    // next_ stays put here, so all_used() still holds after a surplus prompt; the failure report
    // is what marks it.
    if (next_ >= expected_.size()) {
        report_prompt_failure(QStringLiteral("no prompt expected, got %1").arg(describe(r)));
        return refusal(r);
    }
    const Expected& e = expected_[next_];
    const bool kind_ok = e.kind == r.kind || (e.kind == PromptKind::OpenFile && r.kind == PromptKind::SaveFile);
    const QString& where = is_titled_kind(r.kind) ? r.title : r.text;
    // The search is case-sensitive, and an empty `contains` matches on kind alone.
    if (!kind_ok || (!e.contains.isEmpty() && !where.contains(e.contains))) {
        report_prompt_failure(QStringLiteral("expected %1 containing \"%2\", got %3")
                                  .arg(kind_name(e.kind), e.contains, describe(r)));
        // A mismatch still uses up its expectation. With A, B and C expected, a wrong first prompt
        // fails against A and the second is compared with B, so one error does not shift the rest.
        ++next_;
        return refusal(r);
    }
    ++next_;
    return e.answer;
}

// Null brings the real dialogs back, which keeps the pointer valid for the prompt functions.
void PromptService::install_responder(std::shared_ptr<PromptResponder> r)
{
    current_responder() = r ? std::move(r) : std::make_shared<DialogResponder>();
}

std::shared_ptr<PromptResponder> PromptService::responder()
{
    return current_responder();
}

void PromptService::message(QWidget* parent, const QString& text, const QString& title, QMessageBox::Icon icon)
{
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = QMessageBox::Ok;
    // Keep the responder alive while it answers: it may install another.
    auto responder = current_responder();
    responder->respond(parent, r);
}

QMessageBox::StandardButton PromptService::ask(QWidget* parent, const QString& text, const QString& title,
                                               QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                               QMessageBox::StandardButton default_button)
{
    PromptRequest r;
    r.kind = PromptKind::Question;
    r.text = text;
    r.title = title;
    r.icon = icon;
    r.buttons = buttons;
    r.default_button = default_button;
    auto responder = current_responder();
    // The button is returned as the responder gave it, without a check against `buttons`; a script
    // can therefore answer with one that was not offered.
    return responder->respond(parent, r).button;
}

bool PromptService::ask_yes_no(QWidget* parent, const QString& text, const QString& title)
{
    // Whatever is not Yes counts as no, including the refusal of a failing or scripted responder.
    return ask(parent, text, title) == QMessageBox::Yes;
}

QString PromptService::open_file(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filter)
{
    PromptRequest r;
    r.kind = PromptKind::OpenFile;
    r.title = title;
    r.directory = directory;
    r.filter = filter;
    auto responder = current_responder();
    // The button is not looked at: an empty path alone means cancelled, so a responder must leave
    // it empty when it refuses.
    return responder->respond(parent, r).path;
}

QString PromptService::save_file(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filter, const QString& default_suffix, const QString& file_name)
{
    PromptRequest r;
    r.kind = PromptKind::SaveFile;
    r.title = title;
    r.directory = directory;
    r.filter = filter;
    r.default_suffix = default_suffix;
    r.file_name = file_name;
    auto responder = current_responder();
    return responder->respond(parent, r).path;
}

QString PromptService::choose_folder(QWidget* parent, const QString& title, const QString& directory)
{
    PromptRequest r;
    r.kind = PromptKind::Folder;
    r.title = title;
    r.directory = directory;
    auto responder = current_responder();
    return responder->respond(parent, r).path;
}

std::optional<QColor> PromptService::choose_colour(QWidget* parent, const QColor& initial, const QString& title)
{
    PromptRequest r;
    r.kind = PromptKind::Colour;
    r.title = title;
    r.colour = initial;
    auto responder = current_responder();
    const PromptAnswer a = responder->respond(parent, r);
    // Both tests are needed for responders other than the dialog, which might answer Ok without a
    // colour. A default PromptAnswer has NoButton and so counts as cancelled.
    if (a.button != QMessageBox::Ok || !a.colour.isValid())
        return std::nullopt;
    return a.colour;
}

std::optional<QFont> PromptService::choose_font(QWidget* parent, const QFont& initial, const QString& title)
{
    PromptRequest r;
    r.kind = PromptKind::Font;
    r.title = title;
    r.font = initial;
    auto responder = current_responder();
    const PromptAnswer a = responder->respond(parent, r);
    // A QFont has no invalid state to test, so the button alone decides.
    if (a.button != QMessageBox::Ok)
        return std::nullopt;
    return a.font;
}

// Starts at the first expectation not yet compared: with three expected and next_ at 1, the second
// and third are listed. One used up by a mismatch is not listed, as respond() has reported it
// already.
QString ScriptedResponder::unused() const
{
    QStringList out;
    for (qsizetype i = next_; i < expected_.size(); ++i)
        out << QStringLiteral("%1 containing \"%2\"").arg(kind_name(expected_[i].kind), expected_[i].contains);
    return out.join(QStringLiteral(", "));
}

// The current responder is saved before the body replaces it. The guard keeps its own share of the
// new one, so that the destructor can still inspect it. Null installs real dialogs and leaves
// nothing to inspect.
ScopedResponder::ScopedResponder(std::shared_ptr<PromptResponder> r)
    : previous_(PromptService::responder()), installed_(std::move(r))
{
    PromptService::install_responder(installed_);
}

// Puts back what was current at construction, so nested guards must end in reverse order.
ScopedResponder::~ScopedResponder()
{
    PromptService::install_responder(previous_);
    // The cast gives null for a null pointer or another kind of responder, and the check is
    // skipped.
    if (auto* scripted = dynamic_cast<ScriptedResponder*>(installed_.get()); scripted && !scripted->all_used())
        report_prompt_failure(QStringLiteral("expected prompts not shown: %1").arg(scripted->unused()));
}

} // namespace kvl
