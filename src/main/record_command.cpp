/*
 * Reads the arguments of the headless recording mode. isWanted only looks for --record anywhere
 * after the program path. parse then reads the whole line by this mode's rules and stops at the
 * first problem, with a message in error and the values read before it kept. helpLines supplies
 * the text the general help includes.
 */
#include "record_command.h"

#include "core/logging.h"

namespace halcyra {

bool RecordCommand::isWanted(const QStringList &arguments)
{
    // mid(1) skips the program path, so only real arguments are searched.
    return arguments.mid(1).contains(QStringLiteral("--record"));
}

RecordCommand RecordCommand::parse(const QStringList &arguments, const QString &defaultOutputDir)
{
    RecordCommand result;
    result.outputDir = defaultOutputDir;
    // valueOf moves i past the value it returns, so the loop carries on after that value. When the
    // option is last it sets error and returns nothing.
    const auto valueOf = [&](qsizetype &i, const QString &what) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            result.error = arguments.at(i) + QStringLiteral(" needs ") + what;
            return std::nullopt;
        }
        return arguments.at(++i);
    };
    bool haveUrl = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--record") {
            const auto value = valueOf(i, QStringLiteral("a stream address"));
            if (!value)
                return result;
            // As with --play, StrictMode keeps malformed addresses invalid, so the scheme and host
            // tests reject them.
            const QUrl url(*value, QUrl::StrictMode);
            if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
                result.error = QStringLiteral("--record needs an http or https address: ") + *value;
                return result;
            }
            result.url = url;
            haveUrl = true;
        } else if (argument == u"--out") {
            const auto value = valueOf(i, QStringLiteral("a folder"));
            if (!value)
                return result;
            // An explicitly empty value, such as --out "", is refused rather than falling back to
            // the default folder.
            if (value->isEmpty()) {
                result.error = QStringLiteral("--out needs a folder");
                return result;
            }
            result.outputDir = *value;
        } else if (argument == u"--duration") {
            const auto value = valueOf(i, QStringLiteral("a number of seconds"));
            if (!value)
                return result;
            bool ok = false;
            // toLongLong accepts only a whole number, so "1.5" and "10s" fail, and "0" and "-5"
            // fail the range test.
            const qint64 seconds = value->toLongLong(&ok);
            if (!ok || seconds <= 0) {
                result.error = QStringLiteral("--duration needs a whole number of seconds above 0: ") + *value;
                return result;
            }
            result.duration = std::chrono::seconds(seconds);
        } else if (argument == u"--verbose") {
            result.verbose = true;
        } else {
            result.error = QStringLiteral("Unexpected argument with --record: ") + argument;
            return result;
        }
    }
    // This is reached only when every argument was read; a line with only --verbose, or only
    // --out, ends here with no address.
    if (!haveUrl)
        result.error = QStringLiteral("--record needs a stream address");
    // Trailing slashes would double in the file paths.
    while (result.outputDir.size() > 1 && result.outputDir.endsWith(u'/'))
        result.outputDir.chop(1);
    // The size check keeps a root "/" whole, while "/tmp/rec//" has been trimmed to "/tmp/rec".
    return result;
}

QString RecordCommand::helpLines()
{
    // The continuation lines are indented to line up with the description column of the general
    // help.
    return QStringLiteral("  --record URL  record the stream at URL without a window, one file per track,\n"
                          "                printing each finished file; ends at Ctrl+C or SIGTERM\n"
                          "    --out DIR          the folder for the files (default: the recordings folder)\n"
                          "    --duration SECONDS end after this long\n");
}

} // namespace halcyra
