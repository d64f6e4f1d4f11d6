// Relay names and variable names (a file, or the variables of a project folder); the first byte chooses.
#include "fuzz/studio_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvl::fuzz::run_studio_readers(kvl::fuzz::kNameReaders, data, size);
}
