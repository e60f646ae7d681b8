/*
 * Maps a collation's locale to an iconv code page name and converts text between UTF-8 and that
 * code page. Both encode and decode go through one local convert routine, which grows its output
 * as needed and, instead of failing, puts a marker in place of each sequence iconv rejects and
 * carries on. If iconv cannot open the pair, the input comes back unchanged.
 */
#include "CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace codepage
{

const char* ofLcid(quint32 lcid)
{
    // Only the low 16 bits pick the code page; any higher bits of the value are ignored.
    switch (lcid & 0xffff) {
    case 0x0409:
        return "CP1252";
    case 0x042a:
        return "CP1258";
    case 0x0411:
        return "CP932";
    case 0x0804:
        return "CP936";
    case 0x0404:
        return "CP950";
    default:
        return "CP949";
    }
}

namespace
{

// Converts what iconv can; a sequence it cannot is replaced by `bad` (one
// character of input skipped) and the conversion goes on.
QByteArray convert(const QByteArray& in, const char* to, const char* from, const QByteArray& bad,
                   bool fromUtf8)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return in;
    QByteArray out;
    // Four output bytes per input byte is a first guess; E2BIG below doubles the buffer whenever
    // it runs short.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        // Any return but -1 means all the rest converted; -1 leaves errno saying why it stopped.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            // The write position is kept as an offset because resize may move the buffer.
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL: one character is skipped and replaced.
        size_t skip = 1;
        if (fromUtf8) {
            const quint8 lead = quint8(*src);
            // The lead byte gives the UTF-8 length to skip: 0xE4 is at least 0xE0, so three bytes
            // go; a stray continuation byte skips one.
            skip = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        } else if (quint8(*src) >= 0x81 && srcLeft >= 2) {
            skip = 2; // the lead and trail byte of a double-byte character
        }
        skip = std::min(skip, srcLeft);
        src += skip;
        srcLeft -= skip;
        // The marker needs room too, or the memcpy would write past the buffer.
        if (dstLeft < size_t(bad.size()) + 8) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        }
        memcpy(dst, bad.constData(), size_t(bad.size()));
        dst += bad.size();
        dstLeft -= size_t(bad.size());
        // Resets iconv's conversion state so the next character starts fresh after the skipped
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(dst - out.data());
    return out;
}

} // namespace

QByteArray encode(const QString& text, const char* codePage)
{
    return convert(text.toUtf8(), codePage, "UTF-8", "?", true);
}

QString decode(const QByteArray& bytes, const char* codePage)
{
    return QString::fromUtf8(convert(bytes, "UTF-8", codePage, "\xef\xbf\xbd", false));
}

} // namespace codepage
