// Files the studio reads: the project file, the device catalogue, IR and RS-232 port files,
// response and EIB tables, macro-family and e-mail files, the command designer's file lists, variable
// names, relay names, input and radio event files, firmware information files and the
// recent-file list. The first byte chooses the reader, the second gives sizes and limits.
// The record targets (rin_records ...) run one reader or a few each, so they search faster.
#include "fuzz/studio_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return kvl::fuzz::run_studio_readers(kvl::fuzz::kAllStudioReaders, data, size);
}
