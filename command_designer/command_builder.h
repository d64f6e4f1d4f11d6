#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace kvl {

// The twelve command kinds of the designer, in list order.
struct CommandKind {
    const char* key;    // also the name of the kind's frame
    int text_no;        // language text of the list entry
    const char* german; // built-in text
    bool in_sub_lists;  // offered as THEN part / WAIT body
};
const std::array<CommandKind, 12>& command_kinds();
// Position (1..12) of a key in the main kind list, 0 when unknown.
int kind_position(const QString& key);
// The nine keys of the sub-command lists, in order.
QStringList sub_command_keys();

// Everything the builders read: field texts as typed and list choices.
// List positions count from 1; 0 means nothing chosen. Port entries carry their port number (0 = none).
struct CommandFields {
    QString Kommandoart = QStringLiteral("PORT_OUT");
    QString IF_THEN_Kommandoart = QStringLiteral("PORT_OUT");
    QString WAIT_Kommandoart = QStringLiteral("PORT_OUT");
    QString PORT_Modus; // "EIB" or empty

    QString DevNr = QStringLiteral("1");    // main system row
    QString DevNrSub = QStringLiteral("1"); // sub-command row

    // Port output.
    std::array<int, 4> PORT_LIST{}; // port numbers
    int COMMAND_MODE = 1;
    bool PORT_FuncNr_VV = false;
    QString FUNCTION_NO = QStringLiteral("1");
    QString EIB_DATA_Value = QStringLiteral("0");

    // Variable lists: VARIABL_NO(0..6), IF_VAR_Nr(0..2).
    std::array<int, 7> VARIABL_NO{1, 1, 1, 1, 1, 1, 1};
    std::array<int, 3> IF_VAR_Nr{1, 1, 1};

    QString MACRO_NR = QStringLiteral("0");
    QString EMAIL_NR = QStringLiteral("0");

    // Condition.
    int IF_SELECT = 1;
    std::array<int, 6> VAL_gr_kl_gl{1, 1, 1, 1, 1, 1};
    bool IF_Var_VAL_VV = false;
    QString IF_VAR_Value = QStringLiteral("1");
    QString IF_DATE_Year = QStringLiteral("2005");
    QString IF_DATE_Month = QStringLiteral("1");
    QString IF_DATE_Day = QStringLiteral("1");
    int IF_DAY_OF_WEEK = 1;
    QString IF_CLOCK_Hours = QStringLiteral("23");
    QString IF_CLOCK_Minutes = QStringLiteral("59");
    QString IF_HOURMETER_Value = QStringLiteral("1");
    QString IF_TIMER_Value = QStringLiteral("1");
    bool INSERT_WAIT_in_IF_THEN = false;

    // Wait.
    QString WAIT_Time = QStringLiteral("1");
    bool INSERT_IF_THEN_in_WAIT = false;

    // Variables: VAR_VAL_Action 0 "Werte setzen", 1 "Werte berechnen".
    int VAR_VAL_Action = 0;
    int VAR_COMMAND = 1;
    int VAR_MATH_Operation = 1; // 1 "+", 2 "-", 3 "*", 4 "/"
    QString VARVALUE = QStringLiteral("1");

    // Timer, hour meter.
    int TIMER_COMMAND = 1;
    QString TIMER_Hours = QStringLiteral("1");
    int HOURMETER_COMMAND = 1;
    QString HOURMETER_Hours = QStringLiteral("0");

    // Clock and date.
    QString CLOCK_Hour_Val = QStringLiteral("23");
    QString CLOCK_Minute_Val = QStringLiteral("59");
    QString DATE_Day = QStringLiteral("1");
    QString DATE_Month = QStringLiteral("1");
    QString DATE_Year = QStringLiteral("2005");

    // Panel command. TPAN_Opt_PAGE(0..11) are the option buttons of the value frames.
    QString TPAN_DevNr = QStringLiteral("128");
    int TPANEL_COMMAND = 1;
    std::array<bool, 12> TPAN_Opt_PAGE{true, false, false, true, true, false,
                                       false, true, true, false, false, true};
    std::array<QString, 7> TPAN_PageNum{"1", "1", "1", "1", "1", "1", "1"};
    std::array<QString, 6> TPAN_VAR_NO{"1", "1", "1", "1", "1", "1"};
    QString TPAN_LEVEL_VAL = QStringLiteral("1");
    std::array<QString, 6> sendCom_DEV_Nr{"0", "0", "0", "0", "0", "0"};

    // Additional string.
    int ADD_STR_COMMAND = 1;
    QString ADD_STR_HexText;

    // Kept between runs while the dialog stays loaded.
    QString Letzte_IF_Syntax;
    QString Letzte_WAIT_Syntax;
};

// Number rule: the leading number of a text (blanks, tabs and line feeds ignored, &H/&O understood).
double read_number(const QString& text);
// Shortest plain form: "1000", ".5", "-3", "1E+20".
QString write_number(double v);
// read_number then write_number.
QString num(const QString& text);
// Read, rounded half to even and clamped to 16 bits.
int whole(const QString& text);
// Hours * 100 + minutes, rounded and clamped like whole().
int clock_value(const QString& hours, const QString& minutes);
// Comparison operator of list position 1..6, "" for none.
QString comparison_operator(int position);

// Builds the line of fields.Kommandoart (with "~"), updates Letzte_IF_Syntax / Letzte_WAIT_Syntax
// and may set FUNCTION_NO to "1".
QString Kommando_Syntax_erstellen(CommandFields& fields);
// Append the sub-command of IF_THEN_Kommandoart / WAIT_Kommandoart to line.
void Kommando_Syntax_IF_erstellen(QString& line, CommandFields& fields);
void Kommando_Syntax_WAIT_erstellen(QString& line, CommandFields& fields);

} // namespace kvl
