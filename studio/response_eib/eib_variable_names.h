#pragma once
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// The variable names of a system, "<project>/<dev>_VARI.DAT": records of 60 characters, record i
// the name of variable i. The EIB editor writes one name there; this is the smallest writer it
// needs and should become part of the variable-name codec of the event editors.

constexpr int kVariNameWidth = 60;

// "<project>/<dev>_VARI.DAT" (an existing spelling of it kept).
QString variable_names_file(const QString& project_folder, int dev);

// Names variable r in the file for a system of `count` variables: a missing file is first made
// with the default names of variables 1..count; then record r holds the trimmed name, and every
// other record stays as it was (records behind r that the file lacks get their default names).
// Nothing is written, and no file made, unless 1 <= r <= count. The file is replaced atomically.
WriteResult write_variable_name(const QString& path, int count, int r, const QString& name);

} // namespace kvl
