/*
 * Narrows sizes and ratios worked out in double to the 32-bit or float numbers of the export only
 * as the last step, so that an intermediate value beyond those types does no harm.
 */
#include "designer/export/export_numbers.h"

#include "common/vb_number.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kvl {

namespace {
constexpr double kTolerance = 1e-9;

// The whole part toward zero, in doubles; 0 for a value that is no number.
double whole_value(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 0)
        return std::floor(v + kTolerance);
    // Floored as a positive number, so that -2.5 gives -2, not -3.
    return -std::floor(-v + kTolerance);
}
} // namespace

qint32 whole_part(double v)
{
    return saturated_int32(whole_value(v));
}

double size_ratio(double new_size, double source_size)
{
    if (source_size <= 0)
        return 1.0;
    return new_size / source_size;
}

qint32 derived_size(double ratio, double source_size)
{
    return saturated_int32(round_half_even(ratio * source_size));
}

QString ratio_text(double ratio)
{
    return QString::number(ratio, 'g', 15);
}

float snapped_twips(float twips, double ratio, int twips_per_pixel)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    // With 15 twips per pixel, 100 twips at ratio 0.5 are 3.33 pixels, cut to 3, and come back as
    // 45 twips.
    const double v = whole_value(double(twips) * ratio / twips_per_pixel) * twips_per_pixel;
    return static_cast<float>(std::clamp(v, -kMax, kMax));
}

qint32 scaled_pixels_of(float twips, double ratio, int twips_per_pixel)
{
    return whole_part(double(twips) / twips_per_pixel * ratio);
}

} // namespace kvl
