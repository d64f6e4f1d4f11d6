// A page window's pictures of the sizes a page shows (picture_page.cpp): each decodes in a
// moment, and its decoder is kept for the next. A side of at most 1024 claimed by the builders.
#include "fuzz/picture_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::picture_page_input(data, size, 1024);
    return 0;
}
