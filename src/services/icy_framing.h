#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace halcyra {

// The "icy-metaint" header as a number of audio bytes; throws FormatError for anything but
// a positive decimal (zero would make every byte a length byte: no server means that).
qint64 parseIcyMetaint(const QByteArray &value);

// Splits an ICY body into audio and metadata blocks: "icy-metaint" audio bytes, one
// length byte L, L × 16 metadata bytes, and again. Pure: bytes in, blocks out, any
// chunking. Audio is never copied; only the current block is kept (≤ 4080 bytes).
class IcyFramingParser {
public:
    explicit IcyFramingParser(qint64 metaint) : m_metaint(metaint) { }

    // Feeds the next bytes and calls onBlock(QByteArrayView) for each completed, non-empty block.
    template<typename OnBlock>
    void feed(QByteArrayView bytes, OnBlock &&onBlock)
    {
        feed(bytes, [](QByteArrayView) {}, std::forward<OnBlock>(onBlock));
    }
    // The same, and onAudio(QByteArrayView) for each run of audio bytes, in stream order: every
    // run before a block is given before that block, so a caller can split exactly there.
    template<typename OnAudio, typename OnBlock>
    void feed(QByteArrayView bytes, OnAudio &&onAudio, OnBlock &&onBlock);

    qint64 metaint() const { return m_metaint; }

private:
    qint64 m_metaint;
    qint64 m_audioCounted = 0;
    bool m_inBlock = false;
    qsizetype m_blockLength = 0;
    QByteArray m_block;
};

// The StreamTitle='…'; field of a metadata block: zero padding removed, UTF-8 with
// malformed sequences replaced, the shortest text up to the next "';" on one line.
// An empty title is a title; no field (or no closing "';") is none.
std::optional<QString> parseIcyTitle(QByteArrayView block);

// Framing plus titles, each distinct title once in a row: what a reader of one
// connection emits.
class IcyTitleExtractor {
public:
    explicit IcyTitleExtractor(qint64 metaint) : m_parser(metaint) { }
    // The titles completed by these bytes that differ from the last one given.
    QStringList feed(QByteArrayView bytes);

private:
    IcyFramingParser m_parser;
    std::optional<QString> m_lastTitle;
};

template<typename OnAudio, typename OnBlock>
void IcyFramingParser::feed(QByteArrayView bytes, OnAudio &&onAudio, OnBlock &&onBlock)
{
    const char *data = bytes.data();
    qsizetype position = 0;
    const qsizetype size = bytes.size();
    while (position < size) {
        const qsizetype left = size - position;
        if (m_inBlock) {
            const qsizetype take = std::min(m_blockLength - m_block.size(), left);
            m_block.append(data + position, take);
            position += take;
            if (m_block.size() == m_blockLength) {
                m_inBlock = false;
                onBlock(QByteArrayView(m_block));
            }
        } else if (m_audioCounted < m_metaint) {
            const qint64 take = std::min<qint64>(m_metaint - m_audioCounted, left);
            m_audioCounted += take;
            onAudio(QByteArrayView(data + position, qsizetype(take)));
            position += qsizetype(take);
        } else {
            m_blockLength = qsizetype(static_cast<unsigned char>(data[position])) * 16;
            ++position;
            m_audioCounted = 0;
            if (m_blockLength > 0) {
                m_inBlock = true;
                m_block.resize(0);  // keeps its capacity
            }
        }
    }
}

} // namespace halcyra
