#pragma once
// Checks of the reasons that file readers give: "<file>: " and the cause.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>

namespace kvl::test {

// One reader's failure: `why` ("" when the read did not fail) names `file` first and holds `cause`.
struct FileReason {
    const char* what;
    QString why;
    QString file;
    const char* cause;
};

inline void expect_file_reasons(std::initializer_list<FileReason> cases)
{
    for (const FileReason& c : cases) {
        const QString head = QDir::toNativeSeparators(QFileInfo(c.file).absoluteFilePath()) + QStringLiteral(": ");
        EXPECT_TRUE(c.why.startsWith(head)) << c.what << ": " << c.why.toStdString();
        EXPECT_TRUE(c.why.contains(QString::fromUtf8(c.cause))) << c.what << ": " << c.why.toStdString();
    }
}

} // namespace kvl::test
