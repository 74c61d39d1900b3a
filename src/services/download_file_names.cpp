/*
 * Turns feed text into file and folder names that common file systems accept, and finds free paths
 * for downloads. safeFileName() replaces unsafe characters, collapses blanks and cuts the name to
 * a byte limit. enclosureExtension() picks the suffix. uniqueDownloadPath() numbers names until
 * neither the file, its ".part" file nor a taken path clashes.
 */
#include "download_file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace halcyra {

QString defaultDownloadsRoot()
{
    // Each location falls back to the next when Qt reports none: music, then documents, then the
    // home folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("Halcyra Radio"));
}

namespace file_names_local {

bool isUnsafe(char32_t c)
{
    // Control characters (NUL included), separators of every common file system, and the
    // characters that other systems refuse, so a copied folder survives a USB stick.
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
        return true;
    switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

// Cuts text to at most maxBytes of UTF-8, at a character boundary.
QString cutToBytes(const QString &text, int maxBytes)
{
    QString result;
    int bytes = 0;
    for (const char32_t c : text.toUcs4()) {
        // The UTF-8 length of one code point; with maxBytes 4, "aé€" keeps "aé" (1 + 2 bytes),
        // since "€" would bring it to 6.
        const int size = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        result += QString::fromUcs4(&c, 1);
    }
    return result;
}

QString trimDotsAndBlanks(QString text)
{
    static const QRegularExpression edges(QStringLiteral("^[\\s.]+|[\\s.]+$"));
    return text.remove(edges);
}

} // namespace file_names_local
using namespace file_names_local;

QString safeFileName(const QString &text, const QString &fallback, int maxBytes)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (const char32_t c : text.toUcs4())
        cleaned += isUnsafe(c) ? QStringLiteral(" ") : QString::fromUcs4(&c, 1);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    cleaned.replace(blanks, QStringLiteral(" "));
    // Trimmed before the cut so that leading blanks cost no bytes, and after it because the cut
    // can end on a blank or a dot; "  ../Show: Ep 1?  " gives "Show Ep 1".
    cleaned = trimDotsAndBlanks(cutToBytes(trimDotsAndBlanks(cleaned), maxBytes));
    return cleaned.isEmpty() ? fallback : cleaned;
}

QString enclosureExtension(const QString &address)
{
    // Only the address's path counts, so a query cannot supply the suffix; "ep.MP3?x=1" gives
    // "mp3".
    const QString suffix = QFileInfo(QUrl(address).path()).suffix().toLower();
    static const QRegularExpression plausible(QStringLiteral("^[a-z0-9]{2,5}$"));
    return plausible.match(suffix).hasMatch() ? suffix : QStringLiteral("mp3");
}

QString partialPathFor(const QString &finalPath)
{
    return finalPath + QStringLiteral(".part");
}

QString uniqueDownloadPath(const QString &folder, const QString &base, const QString &extension,
                           const QSet<QString> &taken)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral(" (%1)").arg(n);
        const QString path = dir.filePath(name + u'.' + extension);
        // The partial file is checked too, so a new name never lands on an unfinished download.
        if (!taken.contains(path) && !QFileInfo::exists(path) && !QFileInfo::exists(partialPathFor(path)))
            return path;
    }
}

} // namespace halcyra
