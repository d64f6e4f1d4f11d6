// The doors of a received folder with the entries the input makes (received_doors.cpp): files,
// links, FIFOs, folders, hard links and sparse files, no record file at its kind's bound.
#include "fuzz/received_doors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::received_folder_input(data, size, false);
    return 0;
}
