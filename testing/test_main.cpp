#include <QApplication>
#include <gtest/gtest.h>

#include "common/picture_decoders.h"
#include "common/ui/prompt.h"
#include "platform/sound.h"

// CTest discovers tests by running this binary without the test's environment:
// without a display the widget tests must still start.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A prompt that no test scripted fails the running test instead of blocking it.
    kvl::set_prompt_failure_handler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    kvl::PromptService::install_responder(std::make_shared<kvl::FailingResponder>());
    // No sound players and no bells from the test runs.
    kvl::set_beep_handler([] {});
    kvl::set_sound_handler([](const QString&) {});
    // Received pictures are decoded by the decoder program of the build's program folder.
    kvl::set_picture_decoder_program(QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
