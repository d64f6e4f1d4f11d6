#include <QCoreApplication>

#include "common/picture_decoders.h"

// The suite's picture decoder: decodes the pictures a program asks for on its input socket, under
// the limits that program sets (see common/picture_decoders.h). Started by the programs only.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return kvl::run_picture_decoder(0);
}
