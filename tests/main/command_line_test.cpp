#include "main/command_line.h"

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
        QTest::newRow("play")
            << QStringList{program, u"--play"_qs, u"http://127.0.0.1:8080/demo/lofi"_qs, u"--verbose"_qs} << true
            << u"http://127.0.0.1:8080/demo/lofi"_qs << QString();
        QTest::newRow("play without address") << QStringList{program, u"--play"_qs} << false << QString()
                                              << u"--play needs a stream address"_qs;
        QTest::newRow("not a web address") << QStringList{program, u"--play"_qs, u"file:///etc/passwd"_qs} << false << QString()
                                           << u"--play needs an http or https address: file:///etc/passwd"_qs;
        QTest::newRow("no host") << QStringList{program, u"--play"_qs, u"http:relative"_qs} << false << QString()
                                 << u"--play needs an http or https address: http:relative"_qs;
        QTest::newRow("unknown option") << QStringList{program, u"--plya"_qs} << false << QString() << u"Unknown argument: --plya"_qs;
    }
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
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
