/*
 * Runs the syntax form as a blocking call: its inputs are set as fields, exec() waits for the
 * user, and the answer is read before the form goes out of scope.
 */
#include "designer/properties/ui/command_designer_call.h"

#include "command_designer/caller_protocol.h"
#include "command_designer/ui/protokoll_main_form.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/ui/command_sources.h"

namespace kvl {

QString run_command_designer(PandrelState& st, const QString& line, qint16 device_number, QWidget* parent)
{
    // "Senden" puts the line into the link's direct command when the link takes one.
    Protokoll_Main_Form form(designer_command_sources(st), dynamic_cast<CommandSender*>(st.Sendepuffer), parent);
    form.Protok_Rueckwaerts_Aufloesung = trim_blanks(line);
    form.Protok_Max_Zeichen_Laenge = 100;
    form.Protok_Projekt_LW_Path = Pfad_aus_Dateipfad(st.studio_reference());
    form.Protok_Projekt_DevNr = device_number;
    form.exec();
    // The result code of exec() is dropped; the caller learns the outcome from this text alone.
    return trim_blanks(form.Protok_Syntax_Rueckgabe);
}

} // namespace kvl
