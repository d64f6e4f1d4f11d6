#pragma once
#include <QString>

namespace kvl {

// The whole part of a value multiplied by a ratio, toward zero. Binary fractions are allowed
// for (0.57 x 100 is 56.99999... in doubles and gives 57). The numbers of the page files are
// 32-bit: a value beyond that range (a panel file may hold any float) gives the nearest end,
// a value that is no number 0.
qint32 whole_part(double v);

// Ratio of a new size to the source size, as the size fields give them; a source size of 0
// (or less) leaves the ratio at 1.
double size_ratio(double new_size, double source_size);
// The other axis after the horizontal size was entered: ratio x source size, in whole pixels
// (the ratio itself stays exact), within 32 bits.
qint32 derived_size(double ratio, double source_size);
// A ratio as the ratio labels show it ("1", "0.5", "1.28").
QString ratio_text(double ratio);

// The snap rule of the scaled copy: twips x ratio, cut down to whole pixels, back in twips.
// Worked in doubles; a result beyond the range of the file's float is that range's end, a value
// that is no number 0.
float snapped_twips(float twips, double ratio, int twips_per_pixel);
// The coordinate rule of the page files: twips to pixels times the ratio, whole part.
qint32 scaled_pixels_of(float twips, double ratio, int twips_per_pixel);

} // namespace kvl
