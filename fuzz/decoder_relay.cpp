// The decoder program decoder_answers has the program start: it hands the socket it was started
// with (descriptor 0) to the fuzz target's own process, through the Unix socket named as the
// link it was started by, with ".sock" appended, and ends: the socket lives on in the target, and
// the program's end of a decoder finds a process that ended already, with nothing to wait for. No
// Qt and no sanitizer: it starts in a moment, and the decoder's side runs in the target, where the
// sanitizers see it.
//
// Most inputs end their decoder, so a relay starts for nearly every input. On x86-64 it is built
// without the C library: the library's start (the processor's features asked one by one, which a
// virtual machine answers slowly) took half of the relay's time and about half of the target's.
#include <sys/socket.h>
#include <sys/un.h>

namespace {

struct Message {
    char byte = 'd';
    iovec io{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
};

// argv[0] + ".sock" into `at`; false where it does not fit.
bool socket_path(const char* name, sockaddr_un& at)
{
    at.sun_family = AF_UNIX;
    const char suffix[] = ".sock";
    unsigned n = 0;
    for (; name[n]; ++n)
        if (n + 1 >= sizeof at.sun_path)
            return false;
    if (n + sizeof suffix > sizeof at.sun_path)
        return false;
    for (unsigned i = 0; i < n; ++i)
        at.sun_path[i] = name[i];
    for (unsigned i = 0; i < sizeof suffix; ++i)
        at.sun_path[n + i] = suffix[i];
    return true;
}

// The descriptor 0 in an SCM_RIGHTS message of one byte.
void fill(Message& msg)
{
    msg.io.iov_base = &msg.byte;
    msg.io.iov_len = 1;
    msg.m.msg_iov = &msg.io;
    msg.m.msg_iovlen = 1;
    msg.m.msg_control = msg.control;
    msg.m.msg_controllen = sizeof msg.control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg.m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    *reinterpret_cast<int*>(CMSG_DATA(c)) = 0;
}

} // namespace

#if defined(__x86_64__) && defined(KVL_RELAY_WITHOUT_LIBC)

namespace {

long sys(long n, long a = 0, long b = 0, long c = 0, long d = 0)
{
    long r;
    register long r10 __asm__("r10") = d;
    __asm__ volatile("syscall" : "=a"(r) : "a"(n), "D"(a), "S"(b), "d"(c), "r"(r10) : "rcx", "r11", "memory");
    return r;
}

constexpr long kSocket = 41, kConnect = 42, kSendmsg = 46, kExitGroup = 231;

int relay(const char* name)
{
    sockaddr_un at{};
    if (!name || !socket_path(name, at))
        return 1;
    const long s = sys(kSocket, AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || sys(kConnect, s, long(&at), long(sizeof at)) != 0)
        return 1;
    Message msg;
    fill(msg);
    return sys(kSendmsg, s, long(&msg.m), MSG_NOSIGNAL) == 1 ? 0 : 1;
}

} // namespace

// What the compiler may call for the structures' copies and zeroing.
extern "C" void* memset(void* to, int c, unsigned long n)
{
    auto* p = static_cast<volatile unsigned char*>(to);
    for (unsigned long i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(c);
    return to;
}

extern "C" void* memcpy(void* to, const void* from, unsigned long n)
{
    auto* p = static_cast<volatile unsigned char*>(to);
    const auto* q = static_cast<const unsigned char*>(from);
    for (unsigned long i = 0; i < n; ++i)
        p[i] = q[i];
    return to;
}

// The stack at the start: argc, then argv.
extern "C" [[noreturn]] void relay_start(long* stack)
{
    const char* name = stack[0] > 0 ? reinterpret_cast<const char*>(stack[1]) : nullptr;
    sys(kExitGroup, relay(name));
    __builtin_unreachable();
}

__asm__(".text\n"
        ".global _start\n"
        "_start:\n"
        "  xor %ebp, %ebp\n"
        "  mov %rsp, %rdi\n"
        "  and $-16, %rsp\n"
        "  call relay_start\n"
        "  hlt\n");

#else

#include <unistd.h>

int main(int argc, char** argv)
{
    sockaddr_un at{};
    if (argc < 1 || !argv[0] || !socket_path(argv[0], at))
        return 1;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return 1;
    Message msg;
    fill(msg);
    return ::sendmsg(s, &msg.m, MSG_NOSIGNAL) == 1 ? 0 : 1;
}

#endif
