/*
 * These tests check ICY in-band metadata, where every metaint audio bytes are followed by a length
 * byte L and then L×16 metadata bytes. IcyFramingParser splits a byte stream into audio runs and
 * metadata blocks, parseIcyMetaint reads the icy-metaint header value, and parseIcyTitle takes
 * StreamTitle out of one block. IcyTitleExtractor combines framing and title reading and reports
 * titles as they change. The parser must keep its position across feed calls, so the helpers
 * replay every body in chunks of several sizes.
 */
#include "services/icy_framing.h"

#include "core/errors.h"

#include <QTest>

using namespace halcyra;

namespace {

// Builds a metadata block: the text is padded with zero bytes up to the next multiple of 16 and
// prefixed by the length byte. A 16-character text gives byte 1 and no padding, a 17-character
// text gives byte 2 and 15 zero bytes, and an empty text gives byte 0 alone.
QByteArray block(const QByteArray &text)
{
    const qsizetype length = (text.size() + 15) / 16 * 16;
    return char(length / 16) + text + QByteArray(length - text.size(), '\0');
}

QByteArray audio(qsizetype size)
{
    // Filler audio bytes. Their value only has to differ from the metadata bytes so that a
    // misplaced split shows up.
    return QByteArray(size, '\xAA');
}

// One parser is fed the body in chunkSize slices, with the last slice shorter, so the parser's
// state has to carry across calls. Each block the parser hands over is copied into the returned
// list in order.
QList<QByteArray> blocksOf(qint64 metaint, const QByteArray &body, qsizetype chunkSize)
{
    IcyFramingParser parser(metaint);
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < body.size(); at += chunkSize)
        parser.feed(QByteArrayView(body).sliced(at, std::min(chunkSize, body.size() - at)),
                    [&](QByteArrayView b) { blocks.append(b.toByteArray()); });
    return blocks;
}

} // namespace

class IcyFramingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framing_data()
    {
        QTest::addColumn<qint64>("metaint");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("expectedBlocks");
        // The 16-character title padded with zero bytes to 32, which is exactly 2 × 16 and matches
        // a length byte of 2.
        const QByteArray thirtyTwo = QByteArray("StreamTitle='A';").leftJustified(32, '\0');
        // The 100 audio bytes after the block are audio again and must not be taken as another
        // length byte.
        QTest::addRow("metaint 16000, length byte 2: the next 32 bytes are the block")
            << qint64(16000) << audio(16000) + char(2) + thirtyTwo + audio(100) << QList<QByteArray>{thirtyTwo};
        // A length byte of 0 gives no block, and the next 8 audio bytes count from the byte right
        // after it.
        QTest::addRow("length byte 0: no block, counting restarts at the next byte")
            << qint64(8) << audio(8) + char(0) + audio(8) + block("StreamTitle='B';")
            << QList<QByteArray>{QByteArray("StreamTitle='B';")};
        // The largest length byte, 255, gives 255 × 16 = 4080 bytes.
        QTest::addRow("largest block: 255 x 16 bytes")
            << qint64(4) << audio(4) + char(255) + QByteArray(4080, 'x') + audio(4) << QList<QByteArray>{QByteArray(4080, 'x')};
        // A length byte of 3 promises 48 bytes, but only 20 arrive, so nothing is handed over.
        QTest::addRow("a block cut short by the end of the body is never given")
            << qint64(4) << audio(4) + char(3) + QByteArray(20, 'x') << QList<QByteArray>{};
        // With metaint 0, byte 1 is followed by 16 y's, byte 0 gives nothing, and byte 1 is
        // followed by 16 z's.
        QTest::addRow("metaint 0: every byte outside a block is a length byte")
            << qint64(0) << QByteArray(1, '\1') + QByteArray(16, 'y') + char(0) + char(1) + QByteArray(16, 'z')
            << QList<QByteArray>{QByteArray(16, 'y'), QByteArray(16, 'z')};
        // Only 51 bytes arrive after 50 audio bytes with metaint 100, so the char(1) is audio, not
        // a length byte.
        QTest::addRow("metaint longer than the body: all audio")
            << qint64(100) << audio(50) + char(1) + QByteArray(16, 'x') << QList<QByteArray>{};
    }
    void framing()
    {
        QFETCH(qint64, metaint);
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, expectedBlocks);
        // Chunk boundaries fall on every byte: before, on and after each length byte.
        for (qsizetype chunk : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(16), qsizetype(17), body.size() + 1})
            QCOMPARE(blocksOf(metaint, body, std::max<qsizetype>(1, chunk)), expectedBlocks);
    }

    // The audio runs, in order, are the body without length bytes and blocks, and each block
    // comes after exactly the audio before it: a reader can cut the audio there.
    void audioComesInOrderAroundTheBlocks()
    {
        QByteArray body;
        QByteArray expected; // audio bytes, with "|" where a block was given
        // Six runs of 10 bytes match metaint 10. Even runs are followed by a block and odd runs by
        // a zero length byte, which must give neither audio nor a block marker.
        for (int i = 0; i < 6; ++i) {
            QByteArray piece(10, char('a' + i));
            body += piece;
            expected += piece;
            if (i % 2 == 0) {
                body += block("StreamTitle='" + QByteArray::number(i) + "';");
                expected += '|';
            } else {
                body += char(0);
            }
        }
        // The 4-byte tail is shorter than metaint and must still arrive as audio.
        body += "tail";
        expected += "tail";
        for (qsizetype chunk : {qsizetype(1), qsizetype(5), qsizetype(11), body.size()}) {
            IcyFramingParser parser(10);
            QByteArray seen;
            for (qsizetype at = 0; at < body.size(); at += chunk)
                parser.feed(QByteArrayView(body).sliced(at, std::min(chunk, body.size() - at)),
                            [&](QByteArrayView audio) { seen += audio.toByteArray(); }, [&](QByteArrayView) { seen += '|'; });
            QCOMPARE(seen, expected);
        }
    }

    void metaintHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("metaint");
        QTest::addRow("decimal") << QByteArray("16000") << qint64(16000);
        QTest::addRow("spaces around") << QByteArray(" 8192 ") << qint64(8192);
        // Zero is refused here, although the parser itself accepts metaint 0.
        QTest::addRow("zero is refused") << QByteArray("0") << qint64(-1);
        QTest::addRow("negative is refused") << QByteArray("-5") << qint64(-1);
        QTest::addRow("words are refused") << QByteArray("lots") << qint64(-1);
    }
    void metaintHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(qint64, metaint);
        // A metaint of -1 in a row marks a header that must throw FormatError.
        if (metaint < 0)
            QVERIFY_THROWS_EXCEPTION(FormatError, parseIcyMetaint(header));
        else
            QCOMPARE(parseIcyMetaint(header), metaint);
    }

    void titles_data()
    {
        QTest::addColumn<QByteArray>("block");
        QTest::addColumn<std::optional<QString>>("expected");
        // The length 55 is given so that the embedded zero bytes stay in the array; without it the
        // literal would end at the first zero. The title is still read despite the trailing
        // padding and StreamUrl.
        QTest::addRow("title, address and padding")
            << QByteArray("StreamTitle='Artist - Song';StreamUrl='http://x/';\0\0\0\0", 55) << std::optional(QStringLiteral("Artist - Song"));
        // An empty title yields an empty QString, which differs from std::nullopt (no title).
        QTest::addRow("empty title is a title") << QByteArray("StreamTitle='';") << std::optional(QString());
        // The title runs up to "';", so single quotes inside it survive.
        QTest::addRow("quote inside the title") << QByteArray("StreamTitle='Rock 'n' Roll';") << std::optional(QStringLiteral("Rock 'n' Roll"));
        // The title ends at the first "';", not at the last one.
        QTest::addRow("shortest match") << QByteArray("StreamTitle='A';StreamUrl='B';") << std::optional(QStringLiteral("A"));
        QTest::addRow("no StreamTitle") << QByteArray("StreamUrl='http://x/';") << std::optional<QString>();
        QTest::addRow("no terminating quote") << QByteArray("StreamTitle='Never ends") << std::optional<QString>();
        // A line break inside the title means no match.
        QTest::addRow("title over two lines") << QByteArray("StreamTitle='One\nTwo';") << std::optional<QString>();
        QTest::addRow("case matters") << QByteArray("streamtitle='x';") << std::optional<QString>();
        QTest::addRow("only zero bytes") << QByteArray(32, '\0') << std::optional<QString>();
        // The lone byte 0xE9 is not valid UTF-8 and becomes U+FFFD.
        QTest::addRow("invalid UTF-8 is replaced")
            << QByteArray("StreamTitle='Caf\xe9';") << std::optional(QString(QStringLiteral("Caf") + QChar(0xFFFD)));
        QTest::addRow("UTF-8") << QByteArray("StreamTitle='Caf\xc3\xa9';") << std::optional(QStringLiteral("Café"));
    }
    void titles()
    {
        QFETCH(QByteArray, block);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(parseIcyTitle(block), expected);
    }

    void eachDistinctTitleOnceInARow()
    {
        // Metaint is 8. Blocks A, A, a block without a title, B and A give A, B, A: a repeat right
        // after the same title is dropped, and a block without a title does not reset the last
        // title.
        IcyTitleExtractor extractor(8);
        const QByteArray a = block("StreamTitle='A';");
        const QByteArray none = block("StreamUrl='u';");
        const QByteArray body = audio(8) + a + audio(8) + a + audio(8) + none + audio(8) + block("StreamTitle='B';")
            + audio(8) + a;
        QCOMPARE(extractor.feed(body), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
        // The extractor remembers A across feed calls, so another A in a later call gives nothing.
        QCOMPARE(extractor.feed(QByteArray(audio(8) + a)), QStringList{});
    }
};

QTEST_GUILESS_MAIN(IcyFramingTest)
#include "icy_framing_test.moc"
