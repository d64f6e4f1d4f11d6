#pragma once
#include <QString>

namespace kvl {

// Input rules of the designer's fields: the characters kept, the longest text and the clamp.
enum class FieldRule {
    DeviceNumber,  // DevNr, DevNrSub, FUNCTION_NO, MACRO_NR, EMAIL_NR: digits, max 32000
    PanelNumber,   // TPAN_DevNr: 5 digits, above 32000 and not 32100 -> 32000
    PanelId,       // TPAN_PageNum: digits, max 32500
    PanelVariable, // TPAN_VAR_NO: digits, max 512
    LevelValue,    // TPAN_LEVEL_VAL: digits, max 25
    SystemNumber,  // sendCom_DEV_Nr: 5 digits, no clamp
    Hours,         // TIMER_Hours, HOURMETER_Hours, IF_TIMER_Value, IF_HOURMETER_Value: digits and "-", max 32500
    ClockHour,     // 2 digits, max 23
    ClockMinute,   // 2 digits, max 59
    Day,           // 2 digits, max 31
    Month,         // 2 digits, max 12
    Year,          // any 4 characters
    WaitTime,      // 4 digits, max 9999
    Value,         // VARVALUE, IF_VAR_Value, EIB_DATA_Value: digits + - . : e
    HexText,       // 0-9 A-F (a-f upper-cased), 80 characters
};

// Longest text of a field; 0 = no limit.
int max_length(FieldRule rule);
// The text the field holds after the filter and the clamp (longest text applied too).
QString filter_field(FieldRule rule, const QString& text);

// Wait-time labels for a WAIT_Time value v (tenths of a second).
QString wait_seconds_label(int v);
QString wait_minutes_label(int v);

} // namespace kvl
