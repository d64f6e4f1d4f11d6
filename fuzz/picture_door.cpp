// A page window's pictures of the sizes a page shows (picture_page.cpp): each decodes in a
// moment, and its decoder is kept for the next. A side of at most 128 claimed by the builders: a
// picture's pixels then stay within the blocks the sanitized decoder's allocator reuses from one
// picture to the next (a larger block is mapped afresh each time, page by page, which took most of
// a run); larger sizes are picture_bombs'.
#include "fuzz/picture_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::picture_page_input(data, size, 128);
    return 0;
}
