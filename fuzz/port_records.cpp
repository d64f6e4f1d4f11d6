// IR and RS-232 port files and the port file of a project folder; the first byte chooses.
#include "fuzz/studio_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvl::fuzz::run_studio_readers(kvl::fuzz::kPortReaders, data, size);
}
