#pragma once

#include <QByteArray>
#include <QString>

namespace halcyra::server {

// Interleaves ICY metadata blocks with audio bytes: after every `metaint`
// audio bytes one length byte L and L*16 bytes of metadata. A block carries
// StreamTitle only after the title changed; otherwise L is 0.
class IcyFramer {
public:
    explicit IcyFramer(int metaint);

    void setTitle(const QString &title);
    QByteArray frame(const QByteArray &audio);

    static QByteArray metadataBlock(const QString &title);

private:
    int m_metaint;
    int m_untilBlock;
    QString m_title;
    bool m_titlePending = false;
};

} // namespace halcyra::server
