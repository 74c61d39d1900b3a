/*
 * The command-line parsing is checked row by row: CommandLine::parse for options, the --play
 * address and --verbose; a playlist file written to a temporary folder and given as the only
 * argument; information for help and version requests, looked at before parsing; and the wording
 * of helpText and errorText. Each data row names its inputs and the expected result, where an
 * empty error or an empty address means none is expected. Every argument list begins with the
 * program's name, as argv does.
 */
#include "main/command_line.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace halcyra;

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QString>("playUrl");
        QTest::addColumn<QString>("error");
        const QString program = QStringLiteral("Halcyra_Radio_AV");
        QTest::newRow("nothing") << QStringList{program} << false << QString() << QString();
        QTest::newRow("verbose") << QStringList{program, u"--verbose"_qs} << true << QString() << QString();
        // --verbose still counts when it comes after the address.
        QTest::newRow("play")
            << QStringList{program, u"--play"_qs, u"http://127.0.0.1:8080/demo/lofi"_qs, u"--verbose"_qs} << true
            << u"http://127.0.0.1:8080/demo/lofi"_qs << QString();
        QTest::newRow("play without address") << QStringList{program, u"--play"_qs} << false << QString()
                                              << u"--play needs a stream address"_qs;
        QTest::newRow("not a web address") << QStringList{program, u"--play"_qs, u"file:///etc/passwd"_qs} << false << QString()
                                           << u"--play needs an http or https address: file:///etc/passwd"_qs;
        // A scheme without a host is refused with the same message as a scheme that is not a web
        // one.
        QTest::newRow("no host") << QStringList{program, u"--play"_qs, u"http:relative"_qs} << false << QString()
                                 << u"--play needs an http or https address: http:relative"_qs;
        // A misspelled option is reported as unknown, with no suggestion offered.
        QTest::newRow("unknown option") << QStringList{program, u"--plya"_qs} << false << QString() << u"Unknown option: --plya"_qs;
        QTest::newRow("unknown short option") << QStringList{program, u"-x"_qs} << false << QString() << u"Unknown option: -x"_qs;
        // A bare address is not taken as a station, while a path to a playlist file is (see
        // playlistFile).
        QTest::newRow("address without --play") << QStringList{program, u"http://127.0.0.1/x"_qs} << false << QString()
                                                << u"Unexpected argument: http://127.0.0.1/x"_qs;
        // Answered before parsing, so never an error here.
        QTest::newRow("help and version") << QStringList{program, u"--help"_qs, u"--version"_qs, u"-h"_qs} << false
                                          << QString() << QString();
    }
    // Rows with an error compare only the message. Otherwise verbose and the presence of the
    // address must match, and the address is compared as text when it is present.
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, verbose);
        QFETCH(QString, playUrl);
        QFETCH(QString, error);
        const CommandLine parsed = CommandLine::parse(arguments);
        QCOMPARE(parsed.error, error);
        if (!error.isEmpty())
            return;
        QCOMPARE(parsed.verbose, verbose);
        QCOMPARE(parsed.playUrl.has_value(), !playUrl.isEmpty());
        if (parsed.playUrl)
            QCOMPARE(parsed.playUrl->toString(), playUrl);
    }

    // A launcher hands over a playlist file (a path or a file:// address): its first station
    // with a web address plays.
    void playlistFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("asFileAddress");
        QTest::addColumn<QString>("playUrl");
        QTest::addColumn<QString>("error"); // after "<path>: "
        QTest::newRow("M3U by path") << QByteArray("#EXTM3U\n#EXTINF:-1,Lofi\nhttp://127.0.0.1:8787/demo/lofi\n") << false
                                     << u"http://127.0.0.1:8787/demo/lofi"_qs << QString();
        // The file is always named stations.m3u, so reading this content as PLS shows that the
        // format is judged by what the file holds. The rtsp entry is refused and the next entry,
        // an http one, is played.
        QTest::newRow("PLS by file address, first entry refused")
                << QByteArray("[playlist]\nFile1=rtsp://127.0.0.1/x\nFile2=http://127.0.0.1:8787/demo/jazz\n") << true
                << u"http://127.0.0.1:8787/demo/jazz"_qs << QString();
        QTest::newRow("nothing playable") << QByteArray("file:///home/me/a.mp3\n") << false << QString()
                                          << u"no station to play (0 added, 0 skipped as duplicate, 1 refused)"_qs;
        // Four zero bytes are enough for the content to be judged binary.
        QTest::newRow("binary") << QByteArray("\0\0\0\0", 4) << false << QString()
                                << u"The file is not a playlist: it holds binary data"_qs;
    }
    void playlistFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, asFileAddress);
        QFETCH(QString, playUrl);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"stations.m3u"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        const QString argument = asFileAddress ? QUrl::fromLocalFile(path).toString() : path;
        const CommandLine parsed = CommandLine::parse({u"Halcyra_Radio_AV"_qs, argument});
        QCOMPARE(parsed.error, error.isEmpty() ? QString() : path + u": "_qs + error);
        // When there is no address, value_or gives an empty URL, which reads as the empty string
        // the rows expect.
        QCOMPARE(parsed.playUrl.value_or(QUrl()).toString(), playUrl);
    }

    void information_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expectedStart"); // empty: no information asked for
        // The program is given as a full path, while the usage line names only its base name.
        const QString program = QStringLiteral("/usr/bin/Halcyra_Radio_AV");
        const QString usage = QStringLiteral("Usage: Halcyra_Radio_AV [OPTION]...\n");
        QTest::newRow("nothing") << QStringList{program} << QString();
        QTest::newRow("play and verbose") << QStringList{program, u"--play"_qs, u"http://127.0.0.1/x"_qs, u"--verbose"_qs}
                                          << QString();
        QTest::newRow("version") << QStringList{program, u"--version"_qs} << u"Halcyra Radio 0.1.0\n"_qs;
        QTest::newRow("help") << QStringList{program, u"--help"_qs} << usage;
        QTest::newRow("short help") << QStringList{program, u"-h"_qs} << usage;
        // Help wins whichever order the two options come in.
        QTest::newRow("help wins over version") << QStringList{program, u"--version"_qs, u"--help"_qs} << usage;
        // Qt's options are still on the line at this point; they do not hide the request.
        QTest::newRow("beside Qt's options") << QStringList{program, u"-platform"_qs, u"offscreen"_qs, u"--version"_qs}
                                             << u"Halcyra Radio 0.1.0\n"_qs;
        QTest::newRow("beside an unknown option") << QStringList{program, u"--bogus"_qs, u"--help"_qs} << usage;
        // --help right after --play is taken as its address, so no information is given.
        QTest::newRow("as the address of --play") << QStringList{program, u"--play"_qs, u"--help"_qs} << QString();
    }
    void information()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expectedStart);
        // The version text is built from the version passed in here. An empty optional means
        // nothing was asked for, and parsing goes ahead.
        const std::optional<QString> text = CommandLine::information(arguments, QStringLiteral("0.1.0"));
        QCOMPARE(text.has_value(), !expectedStart.isEmpty());
        if (text)
            QVERIFY2(text->startsWith(expectedStart), qPrintable(*text));
    }

    void helpNamesEveryOption()
    {
        const QString help = CommandLine::helpText(QStringLiteral("Halcyra_Radio_AV"));
        // The --play entry must show its URL placeholder, and the short and long help options must
        // appear together on one entry.
        for (const char *option : {"--play URL", "--verbose", "-h, --help", "--version"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    void anErrorPointsToTheHelp()
    {
        const CommandLine parsed = CommandLine::parse({u"/opt/bin/Halcyra_Radio_AV"_qs, u"--plya"_qs});
        // The message uses only the base name of the program path, and adds a line pointing to
        // --help, each line ending in a newline.
        QCOMPARE(parsed.errorText(u"/opt/bin/Halcyra_Radio_AV"_qs),
                 u"Halcyra_Radio_AV: Unknown option: --plya\nTry 'Halcyra_Radio_AV --help' for more information.\n"_qs);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
