#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace halcyra {

struct PackageInfo;

// The about screen's texts, from the application's package information.
class AboutInfo : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY loaded)
    Q_PROPERTY(QString appName READ appName NOTIFY loaded)
    Q_PROPERTY(QString versionText READ versionText NOTIFY loaded)
    Q_PROPERTY(QString buildText READ buildText NOTIFY loaded)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString feedbackLabel READ feedbackLabel CONSTANT)
    // The route that the feedback button opens.
    Q_PROPERTY(QString feedbackRoute READ feedbackRoute CONSTANT)
public:
    using QObject::QObject;

    bool loading() const { return m_loading; }
    QString appName() const { return m_appName; }
    QString versionText() const { return m_versionText; }
    QString buildText() const { return m_buildText; }
    QString description() const;
    QString title() const { return QStringLiteral("About"); }
    QString feedbackLabel() const { return QStringLiteral("Send feedback"); }
    QString feedbackRoute() const { return QStringLiteral("/feedback"); }

    // "Version 1.0.0" and "Build 1a2b3c4 · 2026-12-16".
    static QString versionLine(const PackageInfo &info);
    static QString buildLine(const PackageInfo &info);

    void classBegin() override { }
    // Reads the package information once the screen has set the object up.
    void componentComplete() override;
    void load(const PackageInfo &info);

Q_SIGNALS:
    void loaded();

private:
    bool m_loading = true;
    QString m_appName;
    QString m_versionText;
    QString m_buildText;
};

} // namespace halcyra
