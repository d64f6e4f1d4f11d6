// Macro files, the macro list of a project folder and input event files; the first byte chooses.
#include "fuzz/studio_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvl::fuzz::run_studio_readers(kvl::fuzz::kMacroReaders, data, size);
}
