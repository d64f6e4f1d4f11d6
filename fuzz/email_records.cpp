// E-mail files and the e-mail list of a project folder; the first byte chooses.
#include "fuzz/studio_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvl::fuzz::run_studio_readers(kvl::fuzz::kEmailReaders, data, size);
}
