#pragma once
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// The EIB editor names the variable of a row in the system's variable-name file (the codec of
// studio/events/variable_file.h).

// "<project>/<dev>_VARI.DAT" (an existing spelling of it kept).
QString variable_names_file(const QString& project_folder, int dev);

// Names variable r of a system of `count` variables (VARI_Name_setzen); nothing is written, and
// no file made, unless 1 <= r <= count.
WriteResult write_variable_name(const QString& path, int count, int r, const QString& name);

} // namespace kvl
