// The clipboard reader's reading of an owner's answers, without an X server: the owner's format
// list (TARGETS) and the bytes of a format, in one property read in rounds or in increments, each
// answer as Xlib hands it over (any type, item size, count and bytes still behind). The first byte
// chooses: even, a format list; odd, a transfer.
//   format list: max formats (u16), then one answer
//   transfer:    max bytes (u32, at most 4 MB), the first answer (read one item long), then answers
//   an answer:   type (0 INCR, 1 the format, else that atom), item size (0: none, 1: 8, 2: 16,
//                3: 32 bits, else that value), count (u16), bytes behind (u32), then the items
#include "fuzz/fuzz_support.h"
#include "platform/clipboard_answers.h"

#include <cstring>
#include <vector>

namespace {

constexpr quint64 kIncr = 100;
constexpr quint64 kFormat = 101;

class Input {
public:
    Input(const uint8_t* data, size_t size)
        : data_(data), size_(size)
    {
    }
    bool empty() const { return at_ >= size_; }
    quint64 take(int bytes)
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint64(at_ < size_ ? data_[at_++] : 0) << (8 * i);
        return v;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// One answer, its items in a buffer of exactly their size (as Xlib allocates it).
struct Answer {
    kvl::PropertyAnswer a;
    std::vector<unsigned char> items;
};

Answer answer(Input& in)
{
    Answer out;
    const quint64 type = in.take(1);
    out.a.type = type == 0 ? kIncr : type == 1 ? kFormat : type;
    const quint64 bits = in.take(1);
    out.a.item_bits = bits == 0 ? 0 : bits == 1 ? 8 : bits == 2 ? 16 : bits == 3 ? 32 : int(bits);
    out.a.count = (unsigned long)in.take(2);
    out.a.after = (unsigned long)in.take(4);
    const size_t item = out.a.item_bits == 16 ? sizeof(short) : out.a.item_bits == 32 ? sizeof(long) : 1;
    out.items.resize(size_t(out.a.count) * item);
    for (unsigned char& b : out.items)
        b = (unsigned char)in.take(1);
    out.a.data = out.items.empty() ? nullptr : out.items.data();
    return out;
}

void format_list(Input& in)
{
    const int max_formats = int(in.take(2));
    const Answer a = answer(in);
    const kvl::OfferedFormats f = kvl::read_offered_formats(a.a, kIncr, max_formats);
    // Never more than the bound, nothing from an answer over it or not of 32-bit items.
    kvl::fuzz::check(f.atoms.size() <= max_formats);
    const bool over = a.a.after > 0 || a.a.type == kIncr || a.a.count > (unsigned long)max_formats;
    kvl::fuzz::check(!over || (f.atoms.isEmpty() && !f.why.isEmpty()));
    kvl::fuzz::check(over || f.why.isEmpty());
    kvl::fuzz::check(a.a.item_bits == 32 || f.atoms.isEmpty());
    for (quint64 atom : f.atoms)
        kvl::fuzz::check(atom != 0);
}

void transfer(Input& in)
{
    kvl::ClipboardLimits limits;
    limits.max_bytes = qint64(in.take(4) % (4u << 20));
    qint64 sunk = 0;
    kvl::ClipboardBytes reading(limits, kIncr, [&sunk](const char* data, qint64 n) {
        kvl::fuzz::check(n > 0 && data != nullptr);
        sunk += n;
        return QString();
    });
    const Answer peek = answer(in);
    using Next = kvl::ClipboardBytes::Next;
    Next next = reading.begin(peek.a);
    kvl::fuzz::check(next != Next::Wait || peek.a.type == kIncr);
    kvl::fuzz::check(reading.announced() <= limits.max_bytes || next == Next::Refused);
    // The bound for the whole transfer stays within the one of the largest picture allowed.
    kvl::fuzz::check(kvl::transfer_bound_ms(reading.announced(), limits)
                     <= limits.step_ms + limits.max_bytes * 1000 / limits.min_rate);
    while ((next == Next::Read || next == Next::Wait) && !in.empty()) {
        const qint64 before = reading.bytes();
        const Answer a = answer(in);
        next = reading.take(a.a);
        // Bytes are taken only from 8-bit items and within the bound, what is still behind
        // counted too.
        const bool taken = reading.bytes() > before;
        kvl::fuzz::check(!taken || a.a.item_bits == 8);
        kvl::fuzz::check(!taken || before + qint64(a.a.count) + qint64(a.a.after) <= limits.max_bytes);
        kvl::fuzz::check(next != Next::Read || (a.a.after > 0 && reading.offset() * 4 > 0));
        kvl::fuzz::check(reading.offset() >= 0);
    }
    kvl::fuzz::check(sunk == reading.bytes());
    kvl::fuzz::check(sunk <= limits.max_bytes);
    kvl::fuzz::check(next != Next::Refused || sunk == reading.bytes());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    if (in.take(1) % 2 == 0)
        format_list(in);
    else
        transfer(in);
    return 0;
}
