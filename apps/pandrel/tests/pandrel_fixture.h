#pragma once
// The designer built as its main() builds it, on a program folder of its own.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

#include "apps/pandrel/pandrel_program.h"
#include "common/language.h"
#include "testing/test_support.h"

namespace kvl {

class PandrelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int n = 0;
        qputenv("KVL_INSTANCE_SCOPE",
                QStringLiteral("pap-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n).toUtf8());
        ASSERT_TRUE(folder.ok());
    }
    void TearDown() override
    {
        program.reset();
        Sprachdatei_schliessen();
    }
    // A designer started anew (the one before ends first).
    bool start(const QStringList& args)
    {
        program.reset();
        program = std::make_unique<PandrelProgram>();
        pandrel::MDIForm1::LoadOptions o;
        o.app_path = folder.path();
        o.arguments = args;
        o.single_instance = false;
        return program->start(o);
    }

    test::ProgramFolder folder;
    std::unique_ptr<PandrelProgram> program;
};

} // namespace kvl
