#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace kvl {

// A variables file "<dev>_VARI.DAT": 512 records of 60 characters, record n the blank-padded
// name of variable n.
inline constexpr int kVariablesFileRecord = 60;
inline constexpr int kVariablesFileCount = 512;

// The 512 names, trimmed, in record order; nullopt when the file cannot be read or does not hold
// exactly 512 records.
std::optional<QStringList> read_variables_file(const QString& path);

} // namespace kvl
