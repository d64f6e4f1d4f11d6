#include "designer/export/export_numbers.h"

#include "common/vb_number.h"

#include <QStringList>
#include <cmath>

namespace kvl {

namespace {
constexpr double kTolerance = 1e-9;
}

long long whole_part(double v)
{
    if (!std::isfinite(v))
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
    return static_cast<long long>(round_half_even(ratio * source_size));
}

QString ratio_text(double ratio)
{
    return QString::number(ratio, 'g', 15);
}

float snapped_twips(float twips, double ratio, int twips_per_pixel)
{
    return static_cast<float>(whole_part(double(twips) * ratio / twips_per_pixel) * twips_per_pixel);
}

long long scaled_pixels_of(float twips, double ratio, int twips_per_pixel)
{
    return whole_part(double(twips) / twips_per_pixel * ratio);
}

} // namespace kvl
