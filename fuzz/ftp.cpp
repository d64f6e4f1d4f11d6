// What an FTP server sends: the control connection's replies, the PASV and PWD answers,
// the directory listing, and the names a listing offers for a download.
#include "common/cp1252.h"
#include "fuzz/fuzz_support.h"
#include "transfer/ftp_listing.h"
#include "transfer/ftp_names.h"
#include "transfer/ftp_reply.h"
#include <cstdlib>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

// A host named by four numbers of 0..255.
bool ipv4_numbers(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
    }
    return true;
}

// An accepted PASV reply as written: six numbers of 0..255 between the brackets, the port made
// of the last two.
bool pasv_as_written(const QString& text, quint16 port)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const QStringList fields = text.mid(open + 1, text.indexOf(QLatin1Char(')'), open + 1) - open - 1).split(QLatin1Char(','));
    if (open < 0 || fields.size() != 6)
        return false;
    int n[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        n[i] = fields[i].trimmed().toInt(&ok);
        if (!ok || n[i] < 0 || n[i] > 255)
            return false;
    }
    return port == n[4] * 256 + n[5];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    switch (in.byte() % 3) {
    case 0: {
        FtpReplyAssembler replies;
        while (!in.empty() && !replies.failed()) {
            const int len = in.byte();
            QByteArray chunk = in.take(size_t(len));
            if (len == 255)
                chunk = chunk.repeated(300);
            replies.feed(chunk);
            while (replies.has_reply()) {
                const FtpReply r = replies.take();
                check(r.code == 0 || (r.code >= 100 && r.code <= 599));
                // Within the cap with a line end (CR LF) for each line: the text joins the lines with
                // CR LF and leaves out the last one, and no character stands for less than a byte.
                check(r.text.size() + 2 <= FtpReplyAssembler::kMaxReply);
                parse_pasv_reply(r.first_line());
                parse_pwd_reply(r.first_line());
            }
        }
        break;
    }
    case 1: {
        const QString text = from_cp1252(in.rest());
        if (const auto pasv = parse_pasv_reply(text))
            check(pasv->port > 0 && ipv4_numbers(pasv->host) && pasv_as_written(text, pasv->port));
        parse_pwd_reply(text);
        break;
    }
    case 2: {
        const QString folder = QStringLiteral("/srv/local");
        const QString prefix = ftp_download_prefix(from_cp1252(in.field()));
        const FtpListing listing = Make_FTP_FileList(in.rest());
        check(listing.files + listing.folders <= listing.rows.size());
        for (const FtpRow& row : listing.rows) {
            check_StartPosofBlock(row.name, 5);
            FTP_RemoteFileName(row.name, true);
            const QString path = ftp_download_path(folder, prefix, row.name);
            // A download never leaves the local folder.
            check(path.isEmpty() || (path.startsWith(folder + QLatin1Char('/')) &&
                                     !path.mid(folder.size() + 1).contains(QLatin1Char('/'))));
            ftp_argument_is_safe(row.name);
        }
        break;
    }
    }
    return 0;
}
