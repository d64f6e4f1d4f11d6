#pragma once
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"

#include <QString>
#include <optional>

namespace kvl {

// The caption of an editor whose data has no file yet.
inline const QString kNoFileCaption = QStringLiteral("-?-");

// Multi-line boxes separate lines by LF, the files by CR LF.
QString to_crlf(const QString& editor_text);
QString to_lf(const QString& file_text);
// Characters the text takes in the file (a line break counts two).
int crlf_length(const QString& editor_text);

// Take-over of the command-line box: trimmed, upper case, "~" appended when missing (an empty
// box becomes "~"). nullopt when the line would be longer than 230 characters.
std::optional<QString> macro_take_over_line(const QString& box);
// Swaps row `row` (1..20) with the row `delta` away when that exists; returns the row that is
// current afterwards (the same row when nothing moved).
int move_macro_row(MacroRows& rows, int row, int delta);

// Input checks before a save. text_no 0 = passed; otherwise the message (language text and its
// German default) and the box that gets the focus. Boxes that passed are trimmed in `data`.
enum class MacroField { None,
                        Name,
                        DefaultNr,
                        Kommandobez };
struct MacroCheck {
    int text_no = 0;
    QString german;
    MacroField focus = MacroField::None;
    bool ok() const { return text_no == 0; }
};
MacroCheck MAC_Daten_pruefen(MacroEditorData& data);

enum class EmailField { None,
                        Name,
                        MailFrom,
                        RcptTo,
                        SmtpServer,
                        Username,
                        Password };
struct EmailCheck {
    int text_no = 0;
    QString german;
    EmailField focus = EmailField::None;
    bool ok() const { return text_no == 0; }
};
EmailCheck EML_Daten_pruefen(EmailFileContent& data);

// True when path lies in folder or below it, compared by whole path components
// ("/p/Demo2/x.mac" is not in "/p/Demo").
bool path_in_folder(const QString& path, const QString& folder);

// What "in Datei" does for an editor's caption: a new library version for new data or data of
// the project folder; for a file elsewhere whose name ends in the extension (e.g. "MAC", upper
// case compared) a question before writing over it; nothing otherwise.
enum class LibrarySave { NewVersion,
                         AskOverwrite,
                         Nothing };
LibrarySave library_save_route(const QString& caption, const QString& project_folder, const QString& extension);
// The name "Speichern unter ..." offers: the caption when it ends in the extension, else the
// trimmed name followed by "." and the extension.
QString save_as_preset(const QString& caption, const QString& name, const QString& extension);

} // namespace kvl
