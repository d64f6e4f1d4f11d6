#include "common/library_names.h"

#include "common/utilities.h"

namespace kvl {

std::optional<QString> versioned_library_path(const QString& folder, const QString& base, const QString& extension,
                                              int last, const std::function<bool(const QString&)>& is_free)
{
    const QString stem = path_join(folder, base) + QStringLiteral(" Ver_");
    for (int n = 0; n <= last; ++n) {
        const QString candidate = stem + QString::number(n) + extension;
        if (is_free(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace kvl
