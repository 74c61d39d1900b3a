/*
 * Turns a continuous audio byte stream into ICY framing. frame() copies audio through and, each
 * time metaint audio bytes have passed, inserts a metadata block. That block holds the title from
 * setTitle() only once after each change and is otherwise a single zero byte. The countdown to the
 * next block persists across frame() calls, so chunk sizes do not move where blocks fall.
 */
#include "demo/icy_framer.h"

namespace halcyra::server {

namespace {

constexpr qsizetype maxTitleBytes = 1024;

} // namespace

IcyFramer::IcyFramer(int metaint)
    : m_metaint(metaint)
    , m_untilBlock(metaint)
{
}

void IcyFramer::setTitle(const QString &title)
{
    // A repeat of the current non-empty title leaves nothing pending, so listeners are not sent
    // the same StreamTitle again.
    if (title == m_title && !m_title.isEmpty())
        return;
    m_title = title;
    m_titlePending = true;
}

QByteArray IcyFramer::metadataBlock(const QString &title)
{
    // The framing has no escaping: a quote could end the value early, so use the typographic one.
    QString safe = title;
    safe.replace(u'\'', u'\u2019');
    QByteArray text = "StreamTitle='" + safe.toUtf8().left(maxTitleBytes) + "';";
    // Rounds up to whole 16-byte blocks: the title "Hi" gives 17 bytes of text, 2 blocks and 15
    // zero pad bytes, or 33 bytes with the length byte. The 1024-byte cap keeps the count at most
    // 65, which fits the length byte.
    const qsizetype blocks = (text.size() + 15) / 16;
    text.append(QByteArray(blocks * 16 - text.size(), '\0'));
    return char(blocks) + text;
}

QByteArray IcyFramer::frame(const QByteArray &audio)
{
    QByteArray out;
    out.reserve(audio.size() + audio.size() / m_metaint * 2 + 64);
    qsizetype position = 0;
    while (position < audio.size()) {
        const qsizetype take = qMin<qsizetype>(m_untilBlock, audio.size() - position);
        out.append(audio.constData() + position, take);
        position += take;
        // The countdown carries over between calls: with metaint 8192, a 10000-byte chunk gets one
        // block after 8192 bytes and leaves 6384 to go for the next call.
        m_untilBlock -= static_cast<int>(take);
        if (m_untilBlock == 0) {
            out.append(m_titlePending ? metadataBlock(m_title) : QByteArray(1, '\0'));
            m_titlePending = false;
            m_untilBlock = m_metaint;
        }
    }
    return out;
}

} // namespace halcyra::server
