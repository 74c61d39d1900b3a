// The ICY framing and title parser on arbitrary bodies. Input: two bytes that choose the
// metadata interval (0 … 65535; 0xFFFF means "huge"), one byte that chooses the chunk size,
// then the body. Every interval, length byte and chunk boundary must be handled without a
// crash or an unbounded allocation, and the chunking must not change the result.
#include "services/icy_framing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace halcyra;
    if (size < 3)
        return 0;
    const qint64 chosen = qint64(data[0]) << 8 | data[1];
    const qint64 metaint = chosen == 0xFFFF ? (qint64(1) << 40) : chosen;
    const qsizetype chunkSize = qsizetype(data[2]) + 1;
    const QByteArrayView body(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    IcyTitleExtractor whole(metaint);
    const QStringList wholeTitles = whole.feed(body);
    IcyTitleExtractor chunked(metaint);
    QStringList chunkedTitles;
    for (qsizetype at = 0; at < body.size(); at += chunkSize)
        chunkedTitles += chunked.feed(body.sliced(at, std::min(chunkSize, body.size() - at)));
    if (wholeTitles != chunkedTitles)
        std::abort(); // chunk boundaries changed what was read

    // The body taken as one block: the title parser alone.
    if (const auto title = parseIcyTitle(body); title && title->contains(u'\n'))
        std::abort(); // a title never spans lines
    return 0;
}
