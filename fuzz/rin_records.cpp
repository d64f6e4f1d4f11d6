// The response table (RIN) reader alone: the first byte is the row limit, the rest the file.
#include "fuzz/studio_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvl::fuzz::run_studio_readers(kvl::fuzz::kRinReaders, data, size);
}
