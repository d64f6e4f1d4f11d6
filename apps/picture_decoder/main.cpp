#include <QCoreApplication>

#include "apps/picture_decoder/decoder_side.h"

// The suite's picture decoder: decodes the pictures a program asks for on its input socket, under
// the limits that program sets and its own confinement (see decoder_side.h). Started by the
// programs only.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return kvl::picture_decoder::run_picture_decoder(0);
}
