// The decoder program decoder_answers has the program start: it hands the socket it was started
// with (descriptor 0) to the fuzz target's own process, through the Unix socket named as the
// link it was started by, with ".sock" appended, and ends: the socket lives on in the target, and
// the program's end of a decoder finds a process that ended already, with nothing to wait for. No
// Qt and no sanitizer: it starts in a moment, and the decoder's side runs in the target, where the
// sanitizers see it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 1 || !argv[0])
        return 1;
    char path[sizeof(sockaddr_un::sun_path)];
    if (std::snprintf(path, sizeof path, "%s.sock", argv[0]) >= int(sizeof path))
        return 1;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, path, sizeof at.sun_path - 1);
    if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0)
        return 1;
    char byte = 'd';
    iovec io{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr m{};
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    const int fd = 0;
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    return ::sendmsg(s, &m, MSG_NOSIGNAL) == 1 ? 0 : 1;
}
