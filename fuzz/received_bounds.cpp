// The doors of a received folder with record files at, just below and just above the bounds of
// their kinds (received_doors.cpp): the copies of megabytes, apart from the quick entries.
#include "fuzz/received_doors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::received_folder_input(data, size, true);
    return 0;
}
