#pragma once

namespace kvl {

// With KVL_REPORT_FIRST_PAINT set, prints "first paint" on stdout when the first
// window has been drawn: its widgets painted and flushed (the start-up benchmark reads it);
// otherwise does nothing.
void report_first_paint_when_asked();

} // namespace kvl
