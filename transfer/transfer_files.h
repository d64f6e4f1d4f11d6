#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "common/project_files.h"

namespace kvl {

// The files of the main window's transfer list that go onto a controller: names ending,
// without regard to case, in "OUT", "MAC", "CML", "DAT" or "IN"; the others are skipped.
bool is_transfer_file(const QString& listed_name);

// The name on the controller: the listed name without the device number and the "_" after it
// (device 12: "12_3.out" -> "3.out").
QString target_file_name(qint16 dev, const QString& listed_name);

// A file cut into blocks of 100 bytes from its start, the last holding the rest (1..100);
// no block for an empty file.
constexpr int kTransferBlockSize = 100;
QList<QByteArray> file_blocks(const QByteArray& data);

// The closing notice of a transfer: "Transfer erfolgreich abgeschlossen !" when every file
// went; otherwise that the transfer is complete except for the files left out, which follow.
QString transfer_done_text(const ProjectFiles& skipped);
// The closing notice of a transfer that sent no file: "Keine Datei übertragen !" and why (the
// files left out, or a list without a file to send).
QString nothing_sent_text(const ProjectFiles& skipped);

// Whole percent of `position` bytes of `length` (0 for an empty file).
int block_percent(qint64 position, qint64 length);

} // namespace kvl
