#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace kvl {

// Automatic library file names: "<folder>/<base> Ver_<n><extension>" for the smallest n in
// 0..last for which `is_free` holds. nullopt when every number is taken. The code libraries
// test "no such file", the event editors "missing or at most 10 bytes".
std::optional<QString> versioned_library_path(const QString& folder, const QString& base, const QString& extension,
                                              int last, const std::function<bool(const QString&)>& is_free);

} // namespace kvl
