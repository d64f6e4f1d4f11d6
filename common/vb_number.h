#pragma once
#include <QString>
#include <optional>

namespace kvl {

// VB Val: the number at the start of the text; blanks anywhere are skipped,
// "&H" hex and "&O" octal prefixes understood, 0 when there is none.
double Val(const QString& text);

// Rounds halves to the even neighbour (VB CInt/CLng).
double round_half_even(double v);
// To 16 / 32 bit with half-to-even rounding; nullopt when the value does not fit.
std::optional<qint16> to_int16(double v);
std::optional<qint32> to_int32(double v);

// A value toward zero within the range of 32 bits: NaN gives 0, a value beyond the range the
// nearest end (no undefined conversion for numbers read from files or typed).
qint32 saturated_int32(double v);

// VB Str/number formatting: a leading blank when not negative, "." as decimal point,
// no 0 before the point of a fraction below 1, no trailing zeros (".04", " 5", "-.5").
QString number_format(double v);
// The same without the leading blank (VB CStr / Trim(Str())).
QString number_text(double v);
// The same for Single values: 7 significant digits as VB prints them.
QString number_format_single(float v);
QString number_text_single(float v);

// Twips (1/1440 inch) and pixels at 96 dpi (15 twips per pixel).
constexpr int kTwipsPerPixel = 15;
int twips_to_pixels(double twips);
double pixels_to_twips(int pixels);

} // namespace kvl
