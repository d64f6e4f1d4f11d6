// A page window's pictures with headers that claim any size (picture_page.cpp): the bombs of
// coefficients, scans and pixels, which the door meets by its decoders' limits. Each one the door
// refuses ends its decoder and has another started (a sanitized decoder takes a fifth of a second
// to start): searched apart from picture_door's quick pictures.
#include "fuzz/picture_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvl::fuzz::picture_page_input(data, size, 0xFFFF);
    return 0;
}
