#pragma once
#include "common/picture_decoders.h"

// The decoder's own side of the picture decoders: what runs in kvl_picture_decoder, where hostile
// bytes are parsed. It reads its requests from its socket, decodes the picture on the descriptor
// that comes with each, and answers on the socket; it opens nothing and writes nothing else.
// Before its first request it confines itself (confine_picture_decoder): what it may do then is
// listed there, and anything else ends it. The program's side is common/picture_decoders.cpp.
namespace kvl::picture_decoder {

// Confines this process for good, before its first request: its threads take small stacks and
// share one heap (the limits count pixels), it loads every image reader it uses
// (a tiny picture of each format decoded in memory), then gives up its capabilities, limits its
// address space to what it holds and the decoders' memory, and sets no new privileges and a
// system-call filter that allows reading and writing its socket `socket` (and the error output),
// reading the descriptors handed to it and their metadata (never a path's), memory, futexes,
// clocks, threads of this process (as the C library makes them) and ending; any other call, of
// any architecture, ends the whole process. False when the system refuses it.
bool confine_picture_decoder(int socket);

// Reads the next request and the picture's descriptor that comes with it; false when the socket
// closed or the request is not one.
bool receive_request(int socket, picture_protocol::Request& asked, int& picture);

// Serves one request in this process: decodes the picture on `picture` (a descriptor open for
// reading, closed here) as asked and answers on `socket`: its needs when they pass what was
// granted ahead (and waits for the grant), then the picture's pixels or bitmap rows, or why there
// are none. False when the socket failed. Under the limits of the decoder program once its loop
// set them; a fuzz target calls it on its own socket pair.
bool serve_request(int socket, const picture_protocol::Request& asked, int picture);

// The decoder program: its limits, its confinement, then one request after the other on
// `socket` until it closes. Returns the process's exit code.
int run_picture_decoder(int socket);

} // namespace kvl::picture_decoder
