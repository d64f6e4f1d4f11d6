#pragma once
#include <QString>

namespace kvl {

// The whole part of a value multiplied by a ratio, toward zero. Binary fractions are allowed
// for (0.57 x 100 is 56.99999... in doubles and gives 57). A value a long long cannot hold is 0.
long long whole_part(double v);

// Ratio of a new size to the source size, as the size fields give them; a source size of 0
// (or less) leaves the ratio at 1.
double size_ratio(double new_size, double source_size);
// The other axis after the horizontal size was entered: ratio x source size, in whole pixels
// (the ratio itself stays exact); 0 when that does not fit a long long.
long long derived_size(double ratio, double source_size);
// A ratio as the ratio labels show it ("1", "0.5", "1.28").
QString ratio_text(double ratio);

// The snap rule of the scaled copy: twips x ratio, cut down to whole pixels, back in twips.
float snapped_twips(float twips, double ratio, int twips_per_pixel);
// The coordinate rule of the page files: twips to pixels times the ratio, whole part.
long long scaled_pixels_of(float twips, double ratio, int twips_per_pixel);

} // namespace kvl
