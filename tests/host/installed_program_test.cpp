// The program as a package installs it: the build tree's install into a scratch prefix, the
// launcher entry and AppStream metainfo checked by the desktop's own validators, and the
// installed program started from there in an X server of the test's own.

#include "plugins/mpris/mpris_properties.h"

#include "private_session_bus.h"
#include "private_x_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace halcyra;

namespace {
// One id for launcher entry, metainfo, icons and media session, taken from the media session's
// desktop entry name.
const QString appId = host::mpris::desktopEntry();

// Exit code -1 when the tool timed out or did not exit normally; output holds stdout and stderr
// merged.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// An empty environment leaves the inherited one. Waits at most two minutes; on timeout the output
// says the tool did not finish.
ToolRun run(const QString &tool, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    if (!process.waitForFinished(120000))
        return {.exitCode = -1, .output = tool + QStringLiteral(" did not finish")};
    return {.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            .output = QString::fromLocal8Bit(process.readAll())};
}

// Returns the text after the first line that starts with key=, in any group; empty when the file
// cannot be read or no line matches. Localised keys such as Name[fr]= do not match Name.
QString desktopEntryValue(const QString &file, const QString &key)
{
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + u'=';
    for (const QString &line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

// The text of each listed element of a metainfo file, by element name.
QMultiHash<QString, QString> metainfoTexts(const QString &file, const QStringList &names)
{
    QFile xml(file);
    QMultiHash<QString, QString> texts;
    if (!xml.open(QIODevice::ReadOnly))
        return texts;
    QXmlStreamReader reader(&xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A release is known by its version attribute.
        if (reader.name() == u"release" && names.contains(u"release"_qs))
            texts.insert(u"release"_qs, reader.attributes().value(u"version"_qs).toString());
        else if (names.contains(reader.name()))
            texts.insert(reader.name().toString(), reader.readElementText(QXmlStreamReader::SkipChildElements));
    }
    // Any XML error gives an empty hash, so the comparisons fail instead of running on part of the
    // file.
    return reader.hasError() ? QMultiHash<QString, QString>{} : texts;
}

// The files a process has mapped, from its memory map.
QStringList mappedFiles(qint64 pid)
{
    // Each line of the maps file ends in the mapped path, if any; the path begins at the line's
    // first slash.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList files;
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return files;
    for (const QString &line : QString::fromLocal8Bit(maps.readAll()).split(u'\n')) {
        const qsizetype slash = line.indexOf(u'/');
        // Lines without a path, such as [heap], have no slash and are skipped; a library mapped in
        // several segments is listed once.
        if (slash > 0 && !files.contains(line.mid(slash)))
            files << line.mid(slash);
    }
    return files;
}

QString mappedFileNamed(qint64 pid, const QString &fileName)
{
    // Matches on the file name alone and returns the first full path found.
    for (const QString &file : mappedFiles(pid)) {
        if (QFileInfo(file).fileName() == fileName)
            return file;
    }
    return {};
}

// The id of a mapped top-level window with this title, or empty.
QString viewableWindowTitled(const QString &title)
{
    // Lists every window under the root with its id and its quoted title.
    const ToolRun tree = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    static const QRegularExpression windowLine(QStringLiteral("^\\s*(0x[0-9a-f]+) \"([^\"]*)\""));
    for (const QString &line : tree.output.split(u'\n')) {
        const auto match = windowLine.match(line);
        if (!match.hasMatch() || match.captured(2) != title)
            continue;
        // Only a window whose state xwininfo reports as IsViewable is returned, so an unmapped
        // window with the same title is passed over.
        if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), match.captured(1)}).output.contains(u"IsViewable"_qs))
            return match.captured(1);
    }
    return {};
}
} // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT
private:
    // Removed with the test object, so the install leaves nothing behind.
    QTemporaryDir m_root; // under the system's temporary folder: outside the build tree
    QString m_prefix;

    QString installed(const QString &relative) const { return QDir(m_prefix).filePath(relative); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath(QStringLiteral("usr"));
        // Installs only the app component of the build tree into the scratch prefix; the tool's
        // output becomes the failure message.
        const ToolRun install = run(QStringLiteral(HALCYRA_CMAKE), {QStringLiteral("--install"), QStringLiteral(HALCYRA_BUILD_ROOT),
                                                                    QStringLiteral("--component"), QStringLiteral("app"),
                                                                    QStringLiteral("--prefix"), m_prefix});
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    }

    void installsTheProgramWhereTheDesktopLooks_data()
    {
        QTest::addColumn<QString>("path");
        const QString privateDir = QStringLiteral(HALCYRA_PRIVATE_LIBDIR) + u'/';
        QTest::addRow("program") << u"bin/Halcyra_Radio_AV"_qs;
        QTest::addRow("app library with its QML module") << privateDir + u"libApp.so"_qs;
        QTest::addRow("core library") << privateDir + u"libHalcyraCore.so"_qs;
        QTest::addRow("speaker library") << privateDir + u"libquor.so"_qs;
        QTest::addRow("player module") << privateDir + u"halcyra-mpv-player.so"_qs;
        QTest::addRow("launcher entry") << u"share/applications/"_qs + appId + u".desktop"_qs;
        QTest::addRow("metainfo") << u"share/metainfo/"_qs + appId + u".metainfo.xml"_qs;
        QTest::addRow("scalable icon") << u"share/icons/hicolor/scalable/apps/"_qs + appId + u".svg"_qs;
        // One row per icon size, e.g. share/icons/hicolor/48x48/apps/<id>.png.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("icon %d", size) << u"share/icons/hicolor/%1x%1/apps/"_qs.arg(size) + appId + u".png"_qs;
    }
    void installsTheProgramWhereTheDesktopLooks()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(path));
    }

    void desktopValidatorsFindNothing_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addRow("launcher entry") << u"desktop-file-validate"_qs << QStringList{}
                                        << u"share/applications/"_qs + appId + u".desktop"_qs;
        QTest::addRow("metainfo") << u"appstreamcli"_qs << QStringList{u"validate"_qs, u"--no-net"_qs, u"--no-color"_qs}
                                  << u"share/metainfo/"_qs + appId + u".metainfo.xml"_qs;
    }
    void desktopValidatorsFindNothing()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        // A missing validator skips the row rather than failing it.
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("the validator is not installed (packages desktop-file-utils, appstream)");
        // Appends the installed file to the row's arguments as the last argument.
        const ToolRun check = run(tool, arguments << installed(file));
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));
        // Warnings and hints leave the exit code at 0; clean means none of them either.
        QVERIFY2(!check.output.contains(QRegularExpression(QStringLiteral("^(W|I|E):|warning|hint|error"),
                                                           QRegularExpression::MultilineOption)),
                 qPrintable(check.output));
    }

    void launcherMetainfoAndMediaSessionNameOneApp()
    {
        const QString entry = installed(u"share/applications/"_qs + appId + u".desktop"_qs);
        const auto texts = metainfoTexts(installed(u"share/metainfo/"_qs + appId + u".metainfo.xml"_qs),
                                         {u"id"_qs, u"launchable"_qs, u"binary"_qs, u"release"_qs});
        // Metainfo id, launchable and binary must agree with the launcher entry's own file name,
        // TryExec and Icon.
        QCOMPARE(texts.value(u"id"_qs), appId);
        QCOMPARE(texts.value(u"launchable"_qs), appId + u".desktop"_qs);
        QCOMPARE(texts.value(u"binary"_qs), desktopEntryValue(entry, u"TryExec"_qs));
        QCOMPARE(desktopEntryValue(entry, u"Icon"_qs), appId);
        // Software centres show the newest release: the one being built must be listed.
        QVERIFY2(texts.values(u"release"_qs).contains(QStringLiteral(HALCYRA_VERSION)), "no <release> for this version");
        // TryExec names a program that the install really put in bin.
        QVERIFY(QFileInfo::exists(installed(u"bin/"_qs + desktopEntryValue(entry, u"TryExec"_qs))));
    }

    // Started from the prefix with a stream address: its window maps with the class that the
    // launcher entry names, and the app library and the player module come from the prefix.
    void installedProgramShowsItsWindow()
    {
        if (!PrivateXServer::available() || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("Xvfb or xwininfo is not installed (packages xvfb, x11-utils)");
        if (!PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed: no private session bus to start on");
        QTemporaryDir home;
        PrivateSessionBus bus;
        // start returns an error text, empty on success.
        QVERIFY2(bus.start(home.path()).isEmpty(), "the private session bus did not start");
        PrivateXServer xServer;
        const QString xError = xServer.start();
        QVERIFY2(xError.isEmpty(), qPrintable(xError));
        // Set before the environment is copied below, so the program inherits it, and xwininfo and
        // xprop, run with this test's environment, query the same server.
        qputenv("DISPLAY", xServer.display().toLocal8Bit());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // All user folders point at the scratch home, so the program reads and writes no real
        // user's settings or caches.
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            environment.insert(QLatin1String(name), home.path());
        // Without a Wayland display and with the xcb platform forced, the window can only open on
        // the private X server.
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("HALCYRA_AUDIO_OUTPUT"), QStringLiteral("null"));
        // A closed loopback port: the directory fails at once, and nothing leaves the machine.
        environment.insert(QStringLiteral("HALCYRA_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
        // Turns off leak reports when the program is built with AddressSanitizer.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(installed(u"bin/Halcyra_Radio_AV"_qs), {u"--play"_qs, u"http://127.0.0.1:9/stream"_qs});
        QVERIFY(program.waitForStarted(10000));
        // Kills the program on every way out of the test, failed checks included.
        const auto endProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished(5000);
        });

        QString window;
        // Stops waiting once the window shows or the program has exited, whichever comes first.
        QTRY_VERIFY2_WITH_TIMEOUT(!(window = viewableWindowTitled(u"Halcyra Radio"_qs)).isEmpty() || program.state() == QProcess::NotRunning,
                                  "no window", 60000);
        // Empty here means the program exited first; its last 4000 bytes of output explain why.
        QVERIFY2(!window.isEmpty(), program.readAll().right(4000).constData());
        // xprop prints the class as quoted strings, so the launcher's StartupWMClass is searched
        // for between quotes.
        const QString windowClass = run(u"xprop"_qs, {u"-id"_qs, window, u"WM_CLASS"_qs}).output;
        const QString startupClass = desktopEntryValue(installed(u"share/applications/"_qs + appId + u".desktop"_qs), u"StartupWMClass"_qs);
        QVERIFY2(windowClass.contains(u'"' + startupClass + u'"'), qPrintable(windowClass));

        // The app library must be mapped from the prefix, not from the build tree.
        QVERIFY2(mappedFileNamed(program.processId(), u"libApp.so"_qs).startsWith(m_prefix + u'/'),
                 qPrintable(mappedFiles(program.processId()).join(u'\n')));
        // The player module is loaded only when playback first opens, so its mapping is polled for
        // up to 30 s.
        QTRY_VERIFY2_WITH_TIMEOUT(mappedFileNamed(program.processId(), u"halcyra-mpv-player.so"_qs).startsWith(m_prefix + u'/'),
                                  qPrintable(mappedFiles(program.processId()).join(u'\n')), 30000);
    }
};

QTEST_GUILESS_MAIN(InstalledProgramTest)
#include "installed_program_test.moc"
