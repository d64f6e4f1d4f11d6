#pragma once
#include <QIcon>
#include <QString>

namespace kvl {

// The picture of a command kind in the kind lists, drawn here: one per key of command_kinds();
// an empty icon for an unknown key.
QIcon command_kind_picture(const QString& key);

} // namespace kvl
