#include "designer/export/export_numbers.h"

#include "common/vb_number.h"

#include <QStringList>
#include <cmath>

namespace kvl {

namespace {
constexpr double kTolerance = 1e-9;
// 2^63: whole values from here on do not fit a long long (a file's 1e30 twips); they count as 0.
constexpr double kWholeLimit = 9223372036854775808.0;
}

long long whole_part(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= kWholeLimit)
        return 0;
    if (v >= 0)
        return static_cast<long long>(std::floor(v + kTolerance));
    return -static_cast<long long>(std::floor(-v + kTolerance));
}

double size_ratio(double new_size, double source_size)
{
    if (source_size <= 0)
        return 1.0;
    return new_size / source_size;
}

long long derived_size(double ratio, double source_size)
{
    const double v = round_half_even(ratio * source_size);
    if (!std::isfinite(v) || std::fabs(v) >= kWholeLimit)
        return 0;
    return static_cast<long long>(v);
}

QString ratio_text(double ratio)
{
    return QString::number(ratio, 'g', 15);
}

float snapped_twips(float twips, double ratio, int twips_per_pixel)
{
    return static_cast<float>(double(whole_part(double(twips) * ratio / twips_per_pixel)) * twips_per_pixel);
}

long long scaled_pixels_of(float twips, double ratio, int twips_per_pixel)
{
    return whole_part(double(twips) / twips_per_pixel * ratio);
}

} // namespace kvl
