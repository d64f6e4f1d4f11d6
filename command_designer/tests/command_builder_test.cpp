/*
 * Checks the exact text built for a dialog state, mostly through tables of a setup function and
 * the expected line. Each case starts from base(), applies its setup and compares the whole line,
 * including blanks, brackets and the closing "~". Separate tests cover what a single line cannot
 * show: the write-back of FUNCTION_NO, the stored IF and WAIT lines across several calls, and the
 * list of allowed sub-commands. The number rule is tested directly through num, whole and
 * clock_value.
 */
#include "command_designer/command_builder.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kvl;

namespace {

// A dialog state with main system 12 and sub-command system 14.
CommandFields base()
{
    CommandFields f;
    // Both systems start as 12. Cases that must tell the main address from the sub address set
    // DevNrSub to 14 themselves.
    f.DevNr = "12";
    f.DevNrSub = "12";
    // The fourth port differs from the others, so the ADD_STRING_SEND case shows that it reads
    // entry 3 of the list.
    f.PORT_LIST = {3, 3, 3, 2};
    return f;
}

struct Golden {
    const char* name;
    // Changes only what the case is about; everything else keeps the value from base() or the
    // defaults of CommandFields.
    std::function<void(CommandFields&)> setup;
    // Read as UTF-8 and compared in full. An empty text means that no command was built, and then
    // there is no "~" either.
    const char* line;
};

void port_out(CommandFields& f, int mode, const char* fn)
{
    // Leaves PORT_Modus and PORT_FuncNr_VV at their defaults, so a case that wants the _VV forms
    // sets the flag afterwards.
    f.Kommandoart = "PORT_OUT";
    f.COMMAND_MODE = mode;
    f.FUNCTION_NO = fn;
}

void eib(CommandFields& f, int mode)
{
    f.Kommandoart = "PORT_OUT";
    f.PORT_Modus = "EIB";
    // Port 1 instead of the 3 from base(), so the EIB lines read "[12:1]".
    f.PORT_LIST[0] = 1;
    f.FUNCTION_NO = "4";
    f.COMMAND_MODE = mode;
    // The variable for modes 2 and 3. It is set for mode 1 as well, where the expected lines show
    // that it is not written.
    f.VARIABL_NO[6] = 9;
}

void cond(CommandFields& f, int select)
{
    f.Kommandoart = "IF_THEN";
    f.IF_SELECT = select;
    // Gives each condition case the same THEN part, "MACRO [12] 3.", so the expected lines differ
    // only in the condition. Cases about the sub-command override it after this call.
    f.IF_THEN_Kommandoart = "MACRO";
    f.MACRO_NR = "3";
}

void var_set(CommandFields& f, int command, const char* value)
{
    f.Kommandoart = "VARIABLE";
    // Chooses setting instead of calculating, since VAR_COMMAND is only looked at then.
    f.VAR_VAL_Action = 0;
    f.VAR_COMMAND = command;
    f.VARIABL_NO[0] = 5;
    f.VARVALUE = value;
}

void tpanel(CommandFields& f, int command)
{
    f.Kommandoart = "TPANEL";
    // The option buttons keep their defaults, in which the direct value is selected for each
    // command. A variable case has to switch the direct option off as well as its own on.
    f.TPANEL_COMMAND = command;
}

// Grouped by kind, with the missing choices at the end. The names appear in the failure message,
// so they should stay unique.
const Golden kGolden[] = {
    // Simple kinds.
    {"macro", [](CommandFields& f) { f.Kommandoart = "MACRO"; f.MACRO_NR = "3"; }, "MACRO [12] 3~"},
    {"email", [](CommandFields& f) { f.Kommandoart = "EMAIL"; f.EMAIL_NR = "2"; }, "SENDEMAIL [12] 2~"},
    {"clock", [](CommandFields& f) { f.Kommandoart = "CLOCK"; f.CLOCK_Hour_Val = "18"; f.CLOCK_Minute_Val = "00"; },
     "SET CLOCK=1800 [12]~"},
    {"clock_705", [](CommandFields& f) { f.Kommandoart = "CLOCK"; f.CLOCK_Hour_Val = "7"; f.CLOCK_Minute_Val = "05"; },
     "SET CLOCK=705 [12]~"},
    {"clock_0", [](CommandFields& f) { f.Kommandoart = "CLOCK"; f.CLOCK_Hour_Val = "0"; f.CLOCK_Minute_Val = "00"; },
     "SET CLOCK=0 [12]~"},
    {"date",
     [](CommandFields& f) { f.Kommandoart = "DATE"; f.DATE_Day = "24"; f.DATE_Month = "12"; f.DATE_Year = "2005"; },
     "SET DATE=24.12.2005 [12]~"},
    // Port output, normal modes.
    {"to", [](CommandFields& f) { port_out(f, 1, "5"); }, "TO [12:3] 5~"},
    {"to_vv", [](CommandFields& f) { port_out(f, 1, "5"); f.PORT_FuncNr_VV = true; f.VARIABL_NO[1] = 7; },
     "TO_VV [12:3] 7~"},
    {"on", [](CommandFields& f) { port_out(f, 2, "5"); }, "ON [12:3] 5~"},
    {"off", [](CommandFields& f) { port_out(f, 3, "5"); }, "OFF [12:3] 5~"},
    {"totaloff", [](CommandFields& f) { port_out(f, 4, "5"); }, "TOTALOFF [12:3] ~"},
    {"no_port", [](CommandFields& f) { port_out(f, 1, "1"); f.PORT_LIST[0] = 0; }, "TO [12:] 1~"},
    {"function_007", [](CommandFields& f) { port_out(f, 1, "007"); }, "TO [12:3] 007~"},
    {"no_mode", [](CommandFields& f) { port_out(f, 0, "5"); }, " [12:3] 5~"},
    // Port output, EIB modes; the value is written as typed.
    {"eib_val", [](CommandFields& f) { eib(f, 1); f.EIB_DATA_Value = "21.5"; }, "TO_VAL [12:1] 4 VAL=21.5~"},
    {"eib_val_colon", [](CommandFields& f) { eib(f, 1); f.EIB_DATA_Value = "12:30"; }, "TO_VAL [12:1] 4 VAL=12:30~"},
    {"eib_val_exp", [](CommandFields& f) { eib(f, 1); f.EIB_DATA_Value = "1e3"; }, "TO_VAL [12:1] 4 VAL=1e3~"},
    {"eib_vv", [](CommandFields& f) { eib(f, 2); }, "TO_VV [12:1] 4 VAR=9~"},
    {"eib_setvar", [](CommandFields& f) { eib(f, 3); }, "TO_SETVAR [12:1] 4 VAR=9~"},
    // Conditions.
    {"if_var",
     [](CommandFields& f) { cond(f, 1); f.IF_VAR_Nr[0] = 5; f.VAL_gr_kl_gl[0] = 5; f.IF_VAR_Value = "10"; },
     "IF [12] VAR=5 VAL>=10 !MACRO [12] 3.~"},
    {"if_var_vv",
     [](CommandFields& f) {
         cond(f, 1);
         f.IF_VAR_Nr[0] = 5;
         // Switches the right-hand side from the typed value to variable VARIABL_NO(5), so
         // IF_VAR_Value no longer matters.
         f.IF_Var_VAL_VV = true;
         // Position 2 in the operator list is "<>".
         f.VAL_gr_kl_gl[0] = 2;
         f.VARIABL_NO[5] = 6;
     },
     "IF [12] VAR=5 VAL_VV<>6 !MACRO [12] 3.~"},
    {"if_var_exp", [](CommandFields& f) { cond(f, 1); f.IF_VAR_Nr[0] = 5; f.IF_VAR_Value = "1e20"; },
     "IF [12] VAR=5 VAL=1E+20 !MACRO [12] 3.~"},
    {"if_date",
     [](CommandFields& f) { cond(f, 2); f.IF_DATE_Year = "2005"; f.IF_DATE_Month = "12"; f.IF_DATE_Day = "24"; },
     "IF [12] DATE Y=2005 M=12 D=24 !MACRO [12] 3.~"},
    {"if_date_day",
     [](CommandFields& f) { cond(f, 2); f.IF_DATE_Year = "0"; f.IF_DATE_Month = "0"; f.IF_DATE_Day = "1"; },
     "IF [12] DATE D=1 !MACRO [12] 3.~"},
    {"if_date_none",
     [](CommandFields& f) { cond(f, 2); f.IF_DATE_Year = "0"; f.IF_DATE_Month = ""; f.IF_DATE_Day = "0"; },
     "IF [12] DATE !MACRO [12] 3.~"},
    {"if_dayofweek", [](CommandFields& f) { cond(f, 3); f.IF_DAY_OF_WEEK = 2; }, "IF [12] DAYOFWEEK=2 !MACRO [12] 3.~"},
    {"if_clock",
     [](CommandFields& f) { cond(f, 4); f.VAL_gr_kl_gl[1] = 5; f.IF_CLOCK_Hours = "18"; f.IF_CLOCK_Minutes = "0"; },
     "IF [12] CLOCK>=1800 !MACRO [12] 3.~"},
    {"if_clock_705",
     [](CommandFields& f) { cond(f, 4); f.IF_CLOCK_Hours = "7"; f.IF_CLOCK_Minutes = "5"; },
     "IF [12] CLOCK=705 !MACRO [12] 3.~"},
    {"if_hourmeter",
     [](CommandFields& f) { cond(f, 5); f.VAL_gr_kl_gl[2] = 3; f.IF_HOURMETER_Value = "100"; },
     "IF [12] HOURMETER=3 VAL>100 !MACRO [12] 3.~"},
    {"if_timer", [](CommandFields& f) { cond(f, 6); f.VAL_gr_kl_gl[3] = 4; f.IF_TIMER_Value = "5"; },
     "IF [12] TIMER VAL<5 !MACRO [12] 3.~"},
    {"if_var_clock", [](CommandFields& f) { cond(f, 7); f.IF_VAR_Nr[2] = 7; f.VAL_gr_kl_gl[4] = 5; },
     "IF [12] VAR=7 VV>=CLOCK !MACRO [12] 3.~"},
    {"if_var_timer", [](CommandFields& f) { cond(f, 8); f.IF_VAR_Nr[1] = 7; f.VAL_gr_kl_gl[5] = 4; },
     "IF [12] VAR=7 VV<TIMER !MACRO [12] 3.~"},
    {"if_then_other_system",
     [](CommandFields& f) {
         cond(f, 3);
         f.IF_DAY_OF_WEEK = 1;
         // Replaces the macro that cond() chose, so this must come after the call.
         f.IF_THEN_Kommandoart = "PORT_OUT";
         // The IF keeps "[12]" while the THEN part gets "[14:2]", showing that the two addresses
         // are independent.
         f.DevNrSub = "14";
         f.PORT_LIST[0] = 2;
         f.FUNCTION_NO = "1";
         f.COMMAND_MODE = 1;
     },
     "IF [12] DAYOFWEEK=1 !TO [14:2] 1.~"},
    {"if_insert_wait_empty",
     [](CommandFields& f) { cond(f, 4); f.VAL_gr_kl_gl[1] = 5; f.IF_CLOCK_Hours = "18"; f.IF_CLOCK_Minutes = "00";
                            // No WAIT line was built before, so the stored text is empty and only
                            // the closing point follows the "!".
                            f.INSERT_WAIT_in_IF_THEN = true; },
     "IF [12] CLOCK>=1800 !.~"},
    // Waits.
    {"wait_macro", [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "50"; f.WAIT_Kommandoart = "MACRO";
                                          // The body ends right at the brace; a WAIT has no point
                                          // after its sub-command, unlike an IF.
                                          f.MACRO_NR = "3"; },
     "WAIT 50 [12] {MACRO [12] 3}~"},
    {"wait_insert_if_empty",
     [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "50"; f.INSERT_IF_THEN_in_WAIT = true; },
     "WAIT 50 [12] {}~"},
    // Variables.
    {"setvar", [](CommandFields& f) { var_set(f, 1, "100"); }, "SETVAR [12] VAR=5 VAL=100~"},
    {"setvar_exp", [](CommandFields& f) { var_set(f, 1, "1e3"); }, "SETVAR [12] VAR=5 VAL=1000~"},
    {"setvar_half", [](CommandFields& f) { var_set(f, 1, "0.5"); }, "SETVAR [12] VAR=5 VAL=.5~"},
    {"setvar_colon", [](CommandFields& f) { var_set(f, 1, "12:30"); }, "SETVAR [12] VAR=5 VAL=12~"},
    {"setvar_big", [](CommandFields& f) { var_set(f, 1, "1e20"); }, "SETVAR [12] VAR=5 VAL=1E+20~"},
    {"inc_1", [](CommandFields& f) { var_set(f, 2, "1"); }, "SETVAL++ [12] VAR=5~"},
    {"inc_1_0", [](CommandFields& f) { var_set(f, 2, "1.0"); }, "SETVAL++ [12] VAR=5~"},
    {"inc_01", [](CommandFields& f) { var_set(f, 2, "01"); }, "SETVAL++ [12] VAR=5~"},
    {"inc_plus1", [](CommandFields& f) { var_set(f, 2, "+1"); }, "SETVAL++ [12] VAR=5~"},
    {"inc_10", [](CommandFields& f) { var_set(f, 2, "10"); }, "SETVAL=+10 [12] VAR=5~"},
    {"inc_minus3", [](CommandFields& f) { var_set(f, 2, "-3"); }, "SETVAL=+-3 [12] VAR=5~"},
    {"dec_1", [](CommandFields& f) { var_set(f, 3, "1"); }, "SETVAL-- [12] VAR=5~"},
    {"dec_10", [](CommandFields& f) { var_set(f, 3, "10"); }, "SETVAL=-10 [12] VAR=5~"},
    {"dec_minus1", [](CommandFields& f) { var_set(f, 3, "-1"); }, "SETVAL=--1 [12] VAR=5~"},
    {"var_no_choice", [](CommandFields& f) { var_set(f, 1, "7"); f.VARIABL_NO[0] = 0; }, "SETVAR [12] VAR=1 VAL=7~"},
    {"varadd",
     [](CommandFields& f) {
         f.Kommandoart = "VARIABLE";
         f.VAR_VAL_Action = 1;
         f.VAR_MATH_Operation = 1;
         // Three different numbers, so that a mix-up of target and operands would show: result 3,
         // operands 1 and 2.
         f.VARIABL_NO[2] = 3;
         f.VARIABL_NO[3] = 1;
         f.VARIABL_NO[4] = 2;
     },
     "VARADD=3 [12] VAR1=1 VAR2=2~"},
    {"vardivi",
     [](CommandFields& f) {
         f.Kommandoart = "VARIABLE";
         f.VAR_VAL_Action = 1;
         f.VAR_MATH_Operation = 4;
         // Target and second operand are left unset and both come out as variable 1, while the
         // chosen 4 is kept.
         f.VARIABL_NO[2] = 0;
         f.VARIABL_NO[3] = 4;
         f.VARIABL_NO[4] = 0;
     },
     "VARDIVI=1 [12] VAR1=4 VAR2=1~"},
    // Timer.
    {"start_timer", [](CommandFields& f) { f.Kommandoart = "TIMER"; f.TIMER_COMMAND = 1; }, "START TIMER [12] ~"},
    {"stop_timer", [](CommandFields& f) { f.Kommandoart = "TIMER"; f.TIMER_COMMAND = 2; }, "STOP TIMER [12] ~"},
    {"reset_timer", [](CommandFields& f) { f.Kommandoart = "TIMER"; f.TIMER_COMMAND = 3; }, "RESET TIMER [12] ~"},
    {"set_timer", [](CommandFields& f) { f.Kommandoart = "TIMER"; f.TIMER_COMMAND = 4; f.TIMER_Hours = "24"; },
     "SET TIMER [12] HOUR=24~"},
    // Hour meter.
    {"reset_hm", [](CommandFields& f) { f.Kommandoart = "HOURMETER"; f.HOURMETER_COMMAND = 1; },
     "RESET HOURMETER [12:3]~"},
    {"set_hm",
     [](CommandFields& f) { f.Kommandoart = "HOURMETER"; f.HOURMETER_COMMAND = 2; f.HOURMETER_Hours = "150"; },
     "SET HOURMETER [12:3] HOUR=150~"},
    {"start_hm", [](CommandFields& f) { f.Kommandoart = "HOURMETER"; f.HOURMETER_COMMAND = 3; },
     "START HOURMETER [12:3]~"},
    {"stop_hm", [](CommandFields& f) { f.Kommandoart = "HOURMETER"; f.HOURMETER_COMMAND = 4; },
     "STOP HOURMETER [12:3]~"},
    // Panel commands.
    {"page", [](CommandFields& f) { tpanel(f, 1); f.TPAN_PageNum[0] = "3"; }, "SEND_COMMAND [128] PAGE=3~"},
    {"ppon_vv",
     [](CommandFields& f) {
         tpanel(f, 2);
         // Option 3 is on by default and is asked first, so without this line the result would be
         // "PPON=1".
         f.TPAN_Opt_PAGE[3] = false;
         f.TPAN_Opt_PAGE[2] = true;
         // Index 1 belongs to PPON for the variable number as well as for the device below.
         f.TPAN_VAR_NO[1] = "17";
         f.sendCom_DEV_Nr[1] = "12";
     },
     "SEND_COMMAND [128] PPON_VV=17 DEV=12~"},
    {"ppoff_vv_no_dev",
     [](CommandFields& f) {
         tpanel(f, 3);
         // For PPOFF the direct option is 4 and the variable option 5, the other way round than
         // for PPON.
         f.TPAN_Opt_PAGE[4] = false;
         f.TPAN_Opt_PAGE[5] = true;
         f.TPAN_VAR_NO[2] = "4";
         // An empty device reads as 0, so the "DEV=" part disappears.
         f.sendCom_DEV_Nr[2] = "";
     },
     "SEND_COMMAND [128] PPOFF_VV=4~"},
    {"ppalloff", [](CommandFields& f) { tpanel(f, 4); f.TPAN_DevNr = "32100"; }, "SEND_COMMAND [32100] PPALLOFF~"},
    {"butt_on", [](CommandFields& f) { tpanel(f, 5); f.TPAN_PageNum[3] = "21"; }, "SEND_COMMAND [128] BUTT_ON=21~"},
    {"butt_off_vv",
     [](CommandFields& f) { tpanel(f, 6); f.TPAN_Opt_PAGE[8] = false; f.TPAN_Opt_PAGE[9] = true;
                            // Variable and device of BUTT_OFF sit at index 4, one less than the
                            // list position of the command.
                            f.TPAN_VAR_NO[4] = "8"; f.sendCom_DEV_Nr[4] = "3"; },
     "SEND_COMMAND [128] BUTT_OFF_VV=8 DEV=3~"},
    {"level", [](CommandFields& f) { tpanel(f, 7); f.TPAN_PageNum[6] = "2"; f.TPAN_LEVEL_VAL = "25"; },
     "SEND_COMMAND [128] LEVEL=2 VAL=25~"},
    {"level_vv",
     [](CommandFields& f) {
         tpanel(f, 7);
         f.TPAN_PageNum[6] = "2";
         // The level uses option 11 for the direct value and 10 for the variable; the direct one
         // is on by default and would win.
         f.TPAN_Opt_PAGE[11] = false;
         f.TPAN_Opt_PAGE[10] = true;
         f.TPAN_VAR_NO[5] = "40";
         // A typed "0" drops the device just as an empty text does.
         f.sendCom_DEV_Nr[5] = "0";
     },
     "SEND_COMMAND [128] LEVEL=2 VAL_VV=40~"},
    {"panel_empty_number", [](CommandFields& f) { tpanel(f, 1); f.TPAN_DevNr = ""; f.TPAN_PageNum[0] = "3"; },
     "SEND_COMMAND [0] PAGE=3~"},
    {"panel_no_command", [](CommandFields& f) { tpanel(f, 0); }, "SEND_COMMAND [128] ~"},
    // Additional string.
    {"add_reset", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 1; }, "ADD_STRING_RESET [12] ~"},
    {"add_add", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 2; f.ADD_STR_HexText = "0D0A"; },
     "ADD_STRING_ADD [12] {0D0A}~"},
    {"add_add_empty", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 2; },
     "ADD_STRING_ADD [12] {}~"},
    {"add_send", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 3; }, "ADD_STRING_SEND [12:2]~"},
    // Sub-commands with their own address.
    {"sub_on_other",
     [](CommandFields& f) {
         cond(f, 1);
         f.IF_VAR_Nr[0] = 5;
         f.IF_VAR_Value = "1";
         // Overrides the macro set by cond(); the mode below then makes it an ON command.
         f.IF_THEN_Kommandoart = "PORT_OUT";
         f.DevNrSub = "14";
         f.PORT_LIST[0] = 2;
         // Mode 2 turns the THEN part into ON, whereas the earlier case with another system used
         // mode 1 and TO.
         f.COMMAND_MODE = 2;
         f.FUNCTION_NO = "1";
     },
     "IF [12] VAR=5 VAL=1 !ON [14:2] 1.~"},
    {"sub_wait_macro",
     [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "50"; f.WAIT_Kommandoart = "MACRO"; f.DevNrSub = "14";
                            // The sub address is 14, so WAIT and macro show different systems in
                            // the same line.
                            f.MACRO_NR = "3"; },
     "WAIT 50 [12] {MACRO [14] 3}~"},
    {"sub_email",
     [](CommandFields& f) { cond(f, 6); f.VAL_gr_kl_gl[3] = 5; f.IF_TIMER_Value = "24";
                            // The sub address stays at 12 here, and the e-mail form writes it even
                            // though it equals the main one.
                            f.IF_THEN_Kommandoart = "EMAIL"; f.EMAIL_NR = "2"; },
     "IF [12] TIMER VAL>=24 !SENDEMAIL [12] 2.~"},
    {"sub_setval",
     [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "100"; f.WAIT_Kommandoart = "VARIABLE";
                            // The value 1 gives the short form, so the increment also works as a
                            // WAIT body with its own address.
                            f.DevNrSub = "14"; f.VAR_COMMAND = 2; f.VARIABL_NO[0] = 5; f.VARVALUE = "1"; },
     "WAIT 100 [12] {SETVAL++ [14] VAR=5}~"},
    {"sub_start_timer",
     [](CommandFields& f) { cond(f, 4); f.VAL_gr_kl_gl[1] = 5; f.IF_CLOCK_Hours = "18"; f.IF_CLOCK_Minutes = "00";
                            // START TIMER ends in a blank, which therefore stands between the
                            // bracket and the closing point.
                            f.IF_THEN_Kommandoart = "TIMER"; f.TIMER_COMMAND = 1; },
     "IF [12] CLOCK>=1800 !START TIMER [12] .~"},
    {"sub_clock",
     [](CommandFields& f) { cond(f, 3); f.IF_DAY_OF_WEEK = 2; f.IF_THEN_Kommandoart = "CLOCK"; f.DevNrSub = "14";
                            // 8 * 100 + 0 gives 800, without a leading zero; the address follows
                            // the value in this form.
                            f.CLOCK_Hour_Val = "8"; f.CLOCK_Minute_Val = "00"; },
     "IF [12] DAYOFWEEK=2 !SET CLOCK=800 [14].~"},
    {"sub_date",
     [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "10"; f.WAIT_Kommandoart = "DATE"; f.DevNrSub = "14";
                            // Day and month are written without leading zeros, and the points
                            // inside the date are kept within the braces.
                            f.DATE_Day = "1"; f.DATE_Month = "1"; f.DATE_Year = "2005"; },
     "WAIT 10 [12] {SET DATE=1.1.2005 [14]}~"},
    {"sub_date_same",
     [](CommandFields& f) { cond(f, 3); f.IF_DAY_OF_WEEK = 1; f.IF_THEN_Kommandoart = "DATE";
                            // Here the point that closes the IF follows the bracket of the
                            // address, apart from the points of the date.
                            f.DATE_Day = "1"; f.DATE_Month = "1"; f.DATE_Year = "2005"; },
     "IF [12] DAYOFWEEK=1 !SET DATE=1.1.2005 [12].~"},
    {"sub_tpanel",
     [](CommandFields& f) { cond(f, 1); f.IF_VAR_Nr[0] = 3; f.IF_VAR_Value = "0"; f.IF_THEN_Kommandoart = "TPANEL";
                            // DevNrSub is 14 but does not appear: a panel command uses TPAN_DevNr,
                            // which is 128 by default.
                            f.DevNrSub = "14"; f.TPANEL_COMMAND = 1; f.TPAN_PageNum[0] = "2"; },
     "IF [12] VAR=3 VAL=0 !SEND_COMMAND [128] PAGE=2.~"},
    {"sub_hourmeter",
     [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "10"; f.WAIT_Kommandoart = "HOURMETER";
                            // Port 3 comes from entry 1 of PORT_LIST, the hour meter's own choice.
                            f.DevNrSub = "14"; f.HOURMETER_COMMAND = 1; },
     "WAIT 10 [12] {RESET HOURMETER [14:3]}~"},
    {"sub_totaloff",
     [](CommandFields& f) { f.Kommandoart = "WAIT"; f.WAIT_Time = "50"; f.WAIT_Kommandoart = "PORT_OUT";
                            // TOTALOFF writes no function number, but the blank after its address
                            // remains in front of the brace.
                            f.DevNrSub = "14"; f.PORT_LIST[0] = 2; f.COMMAND_MODE = 4; },
     "WAIT 50 [12] {TOTALOFF [14:2] }~"},
    {"sub_empty_list",
     [](CommandFields& f) { cond(f, 4); f.VAL_gr_kl_gl[1] = 5; f.IF_CLOCK_Hours = "18"; f.IF_CLOCK_Minutes = "0";
                            // The kind is allowed but nothing is chosen in it, so the THEN part is
                            // empty while the IF line is still built.
                            f.IF_THEN_Kommandoart = "VARIABLE"; f.VAR_COMMAND = 0; },
     "IF [12] CLOCK>=1800 !.~"},
    // Missing choices.
    {"if_no_variable", [](CommandFields& f) { cond(f, 1); f.IF_VAR_Nr[0] = 0; }, "IF [12] VAR=0 VAL=1 !MACRO [12] 3.~"},
    {"if_no_operator", [](CommandFields& f) { cond(f, 6); f.VAL_gr_kl_gl[3] = 0; f.IF_TIMER_Value = "5"; },
     "IF [12] TIMER VAL5 !MACRO [12] 3.~"},
    {"if_no_condition", [](CommandFields& f) { cond(f, 0); }, "IF [12]  !MACRO [12] 3.~"},
    {"if_hourmeter_no_port", [](CommandFields& f) { cond(f, 5); f.PORT_LIST[2] = 0; f.IF_HOURMETER_Value = "2"; },
     "IF [12] HOURMETER= VAL=2 !MACRO [12] 3.~"},
    {"math_no_operation",
     [](CommandFields& f) {
         f.Kommandoart = "VARIABLE";
         f.VAR_VAL_Action = 1;
         // Without an operation the keyword is missing, yet target, address and operands are still
         // written.
         f.VAR_MATH_Operation = 0;
         f.VARIABL_NO[2] = 3;
         f.VARIABL_NO[3] = 1;
         f.VARIABL_NO[4] = 2;
     },
     "3 [12] VAR1=1 VAR2=2~"},
    {"eib_no_variable", [](CommandFields& f) { eib(f, 2); f.VARIABL_NO[6] = 0; }, "TO_VV [12:1] 4 VAR=0~"},
    {"eib_no_mode", [](CommandFields& f) { eib(f, 0); }, " [12:1] 4~"},
    {"to_vv_no_variable", [](CommandFields& f) { port_out(f, 2, "5"); f.PORT_FuncNr_VV = true; f.VARIABL_NO[1] = 0; },
     "ON_VV [12:3] 0~"},
    {"hourmeter_no_port", [](CommandFields& f) { f.Kommandoart = "HOURMETER"; f.HOURMETER_COMMAND = 3;
                                                 // The empty port leaves the colon in place, so the
                                                 // line reads "[12:]".
                                                 f.PORT_LIST[1] = 0; },
     "START HOURMETER [12:]~"},
    {"hourmeter_no_command", [](CommandFields& f) { f.Kommandoart = "HOURMETER"; f.HOURMETER_COMMAND = 0; }, ""},
    {"add_no_command", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 0; }, ""},
    {"add_send_no_port", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 3; f.PORT_LIST[3] = 0; },
     "ADD_STRING_SEND [12:]~"},
    // Values too large for the arithmetic are clamped, never dropped.
    {"setvar_overflow", [](CommandFields& f) { var_set(f, 1, "1e400"); }, "SETVAR [12] VAR=5 VAL=1.79769313486232E+308~"},
    {"unknown_kind", [](CommandFields& f) { f.Kommandoart = "NOPE"; }, ""},
    {"var_no_command", [](CommandFields& f) { var_set(f, 0, "1"); }, ""},
    {"timer_no_command", [](CommandFields& f) { f.Kommandoart = "TIMER"; f.TIMER_COMMAND = 0; }, ""},
    {"no_address", [](CommandFields& f) { f.Kommandoart = "MACRO"; f.DevNr = ""; f.MACRO_NR = "3"; }, "MACRO [0] 3~"},
};

} // namespace

TEST(CommandBuilder, GoldenLines)
{
    for (const Golden& g : kGolden) {
        // A fresh state for each case, because the builder writes to its argument: FUNCTION_NO may
        // be corrected and the last IF or WAIT line is stored.
        CommandFields f = base();
        g.setup(f);
        EXPECT_EQ(Kommando_Syntax_erstellen(f), QString::fromUtf8(g.line)) << g.name;
    }
}

// Fields lose their blanks only, as the text boxes' values always did: a tab or a line end typed
// into a field stays in the line (where the interpreter refuses it) instead of vanishing unseen.
TEST(CommandBuilderHardening, FieldsLoseBlanksButKeepTabsAndLineEnds)
{
    // Covers the three fields that are trimmed but not read as numbers: function number, EIB value
    // and hex text.
    const Golden cases[] = {
        {"function blanks", [](CommandFields& f) { port_out(f, 1, "  7  "); }, "TO [12:3] 7~"},
        {"function tab", [](CommandFields& f) { port_out(f, 1, " 7\t"); }, "TO [12:3] 7\t~"},
        {"eib value blanks", [](CommandFields& f) { eib(f, 1); f.EIB_DATA_Value = "  21.5 "; }, "TO_VAL [12:1] 4 VAL=21.5~"},
        {"eib value tab", [](CommandFields& f) { eib(f, 1); f.EIB_DATA_Value = "\t21.5\r\n"; },
         "TO_VAL [12:1] 4 VAL=\t21.5\r\n~"},
        {"hex text blanks", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 2; f.ADD_STR_HexText = " 0D0A  "; },
         "ADD_STRING_ADD [12] {0D0A}~"},
        {"hex text tab", [](CommandFields& f) { f.Kommandoart = "ADD_STR"; f.ADD_STR_COMMAND = 2; f.ADD_STR_HexText = "\t0D0A\n"; },
         "ADD_STRING_ADD [12] {\t0D0A\n}~"},
    };
    for (const Golden& g : cases) {
        CommandFields f = base();
        g.setup(f);
        EXPECT_EQ(Kommando_Syntax_erstellen(f), QString::fromUtf8(g.line)) << g.name;
    }
}

TEST(CommandBuilder, FunctionNumberResetToOne)
{
    // All three texts read as 0, which is below the smallest function number of 1.
    for (const char* fn : {"", "0", "  "}) {
        CommandFields f = base();
        port_out(f, 2, fn);
        EXPECT_EQ(Kommando_Syntax_erstellen(f), "ON [12:3] 1~") << fn;
        // The field itself must change too, not only the line.
        EXPECT_EQ(f.FUNCTION_NO, "1") << fn;
    }
    CommandFields f = base();
    port_out(f, 1, "007");
    Kommando_Syntax_erstellen(f);
    // A valid number is not tidied up: it reads as 7 but stays "007".
    EXPECT_EQ(f.FUNCTION_NO, "007");
}

// The typical sequences: a stored WAIT line goes into an IF line and a stored IF line into a WAIT line,
// one level deep only.
TEST(CommandBuilder, NestingOneLevel)
{
    // One state is used for the whole test, because the stored lines have to survive from one call
    // to the next.
    CommandFields f = base();
    f.Kommandoart = "WAIT";
    f.WAIT_Time = "50";
    f.WAIT_Kommandoart = "PORT_OUT";
    f.COMMAND_MODE = 2;
    f.FUNCTION_NO = "1";
    EXPECT_EQ(Kommando_Syntax_erstellen(f), "WAIT 50 [12] {ON [12:3] 1}~");
    // The stored copy has no "~", so it can be placed inside another line.
    EXPECT_EQ(f.Letzte_WAIT_Syntax, "WAIT 50 [12] {ON [12:3] 1}");

    f.Kommandoart = "IF_THEN";
    f.IF_SELECT = 4;
    // Operator 1 belongs to the clock condition, and position 5 is ">=".
    f.VAL_gr_kl_gl[1] = 5;
    f.IF_CLOCK_Hours = "18";
    f.IF_CLOCK_Minutes = "00";
    // From here the THEN part is the stored WAIT line, and IF_THEN_Kommandoart is not looked at.
    f.INSERT_WAIT_in_IF_THEN = true;
    EXPECT_EQ(Kommando_Syntax_erstellen(f), "IF [12] CLOCK>=1800 !WAIT 50 [12] {ON [12:3] 1}.~");
    EXPECT_TRUE(f.Letzte_IF_Syntax.isEmpty()); // not stored while the insert box is ticked

    // An IF line with its own sub-command is stored and goes into the next WAIT.
    f.INSERT_WAIT_in_IF_THEN = false;
    // Back to the variable condition, which uses operator 0 instead of 1.
    f.IF_SELECT = 1;
    f.IF_VAR_Nr[0] = 5;
    f.VAL_gr_kl_gl[0] = 1;
    f.IF_VAR_Value = "1";
    f.IF_THEN_Kommandoart = "PORT_OUT";
    // Changing the mode to OFF makes the new line differ from the stored WAIT body, which still
    // says ON.
    f.COMMAND_MODE = 3;
    EXPECT_EQ(Kommando_Syntax_erstellen(f), "IF [12] VAR=5 VAL=1 !OFF [12:3] 1.~");
    // The closing point is part of the stored text, so it reappears before the brace in the WAIT
    // below.
    EXPECT_EQ(f.Letzte_IF_Syntax, "IF [12] VAR=5 VAL=1 !OFF [12:3] 1.");

    f.Kommandoart = "WAIT";
    f.WAIT_Time = "600";
    // Takes the stored IF line as the body, in place of the PORT_OUT that WAIT_Kommandoart still
    // names.
    f.INSERT_IF_THEN_in_WAIT = true;
    EXPECT_EQ(Kommando_Syntax_erstellen(f), "WAIT 600 [12] {IF [12] VAR=5 VAL=1 !OFF [12:3] 1.}~");
    // The stored WAIT line is still the one with its own body.
    EXPECT_EQ(f.Letzte_WAIT_Syntax, "WAIT 50 [12] {ON [12:3] 1}");
}

TEST(CommandBuilder, SubCommandKindsOnlyNine)
{
    // The three kinds that are not marked for the sub lists. The WAIT line is still built, but its
    // body is empty.
    for (const char* key : {"IF_THEN", "WAIT", "ADD_STR"}) {
        CommandFields f = base();
        f.Kommandoart = "WAIT";
        f.WAIT_Time = "5";
        f.WAIT_Kommandoart = key;
        EXPECT_EQ(Kommando_Syntax_erstellen(f), "WAIT 5 [12] {}~") << key;
    }
    // Compares the order as well as the content, because the keys come straight from the order of
    // the kind table.
    EXPECT_EQ(sub_command_keys(), (QStringList{"PORT_OUT", "MACRO", "EMAIL", "VARIABLE", "TIMER", "CLOCK", "DATE",
                                               "TPANEL", "HOURMETER"}));
}

TEST(NumberRule, Table)
{
    // Goes through num, so each pair covers reading and writing together. The pairs around 1e15
    // mark the switch to the exponent form: fifteen nines are still written in full. "12:30",
    // "20x5" and "1\r2" stop at the first character that cannot belong to the number.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1e3", "1000"},
        {"007", "7"},
        {"", "0"},
        {"0.5", ".5"},
        {"&H10", "16"},
        {"&O17", "15"},
        {"1e20", "1E+20"},
        {"1e15", "1E+15"},
        {"999999999999999", "999999999999999"},
        {"-0.25", "-.25"},
        {"+12", "12"},
        {" 1 2 ", "12"},
        {"1\t2\n3", "123"},
        {"12:30", "12"},
        {"20x5", "20"},
        {"x5", "0"},
        {"1D2", "100"},
        {"2.50", "2.5"},
        {"-3", "-3"},
        {"1\r2", "1"},
        {"1e400", "1.79769313486232E+308"},
        {"-1e400", "-1.79769313486232E+308"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(num(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(NumberRule, WholeRoundsHalfToEvenAndClamps)
{
    // The halves show the rule: 2.5 goes down to 2 and 3.5 up to 4, each to the even neighbour.
    // The 9e99 pair checks that clamping happens before the conversion to int.
    const struct {
        const char* in;
        int out;
    } cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"24.4", 24},
        {"0.5", 0},
        {"1.5", 2},
        {"9e99", 32767},
        {"-9e99", -32768},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whole(QString::fromUtf8(c.in)), c.out) << c.in;
    // A clamped year never breaks the line.
    CommandFields f = base();
    f.Kommandoart = "DATE";
    // The date parts are rounded by whole, so a day of 2.5 is written as 2.
    f.DATE_Day = "2.5";
    f.DATE_Month = "12";
    // Clamped to 32767, so the line keeps a plain integer where an exponent form would otherwise
    // appear.
    f.DATE_Year = "9e99";
    EXPECT_EQ(Kommando_Syntax_erstellen(f), "SET DATE=2.12.32767 [12]~");
    // 700 + 2.5 is rounded as one number, and 702.5 goes to the even 702.
    EXPECT_EQ(clock_value("7", "2.5"), 702);
}
