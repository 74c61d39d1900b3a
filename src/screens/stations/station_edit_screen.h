#pragma once

#include "station_form_rules.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

namespace halcyra {

class Registry;

// The add/edit form of a listener's own station: its fields, the checks made on saving,
// saving through the list, and stream discovery from the website address. The screen binds
// the fields and calls save() and discover(); a choice among several streams is offered
// through streamChoices and chooseStream().
class StationEditForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString homepage READ homepage WRITE setHomepage NOTIFY fieldsChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY fieldsChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY fieldsChanged)
    Q_PROPERTY(QString favicon READ favicon WRITE setFavicon NOTIFY fieldsChanged)
    Q_PROPERTY(QString tags READ tags WRITE setTags NOTIFY fieldsChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY fieldsChanged)
    Q_PROPERTY(QString country READ country WRITE setCountry NOTIFY fieldsChanged)
    Q_PROPERTY(QString countrycode READ countrycode WRITE setCountrycode NOTIFY fieldsChanged)
    Q_PROPERTY(QString codec READ codec WRITE setCodec NOTIFY fieldsChanged)
    Q_PROPERTY(QString bitrate READ bitrate WRITE setBitrate NOTIFY fieldsChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY errorsChanged)
    Q_PROPERTY(QString urlError READ urlError NOTIFY errorsChanged)
    Q_PROPERTY(bool editing READ editing NOTIFY stationChanged)
    Q_PROPERTY(QString title READ title NOTIFY stationChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY stationChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool discovering READ discovering NOTIFY busyChanged)
    Q_PROPERTY(bool canDiscover READ canDiscover NOTIFY busyChanged)
    Q_PROPERTY(QString discoverLabel READ discoverLabel NOTIFY busyChanged)
    // Each field's label and hint, by field name ("name", "bitrate", …), and "details".
    Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
    Q_PROPERTY(QVariantMap hints READ hints CONSTANT)
    // [{title, subtitle, trailing}] of the streams offered for choosing; empty when none.
    Q_PROPERTY(QVariantList streamChoices READ streamChoices NOTIFY streamChoicesChanged)
public:
    explicit StationEditForm(QObject *parent = nullptr);
    ~StationEditForm() override;

    void setRegistry(Registry *registry);
    // Edit this station; without a call the form adds a new one.
    Q_INVOKABLE void setStation(const halcyra::RadioStation &station);

    const StationFormFields &fields() const { return m_fields; }
    QString homepage() const { return m_fields.homepage; }
    QString name() const { return m_fields.name; }
    QString url() const { return m_fields.url; }
    QString favicon() const { return m_fields.favicon; }
    QString tags() const { return m_fields.tags; }
    QString description() const { return m_fields.description; }
    QString country() const { return m_fields.country; }
    QString countrycode() const { return m_fields.countrycode; }
    QString codec() const { return m_fields.codec; }
    QString bitrate() const { return m_fields.bitrate; }
    void setHomepage(const QString &text) { setField(&StationFormFields::homepage, text); }
    void setName(const QString &text) { setField(&StationFormFields::name, text); }
    void setUrl(const QString &text) { setField(&StationFormFields::url, text); }
    void setFavicon(const QString &text) { setField(&StationFormFields::favicon, text); }
    void setTags(const QString &text) { setField(&StationFormFields::tags, text); }
    void setDescription(const QString &text) { setField(&StationFormFields::description, text); }
    void setCountry(const QString &text) { setField(&StationFormFields::country, text); }
    void setCountrycode(const QString &text) { setField(&StationFormFields::countrycode, text.left(2)); }
    void setCodec(const QString &text) { setField(&StationFormFields::codec, text); }
    void setBitrate(const QString &text) { setField(&StationFormFields::bitrate, text); }

    QString nameError() const { return m_nameError; }
    QString urlError() const { return m_urlError; }
    bool editing() const { return m_station.has_value(); }
    QString title() const;
    QString saveLabel() const;
    bool saving() const { return m_saving; }
    bool discovering() const { return m_discovering; }
    bool canDiscover() const { return !m_discovering && !m_fields.homepage.trimmed().isEmpty(); }
    QString discoverLabel() const;
    QVariantList streamChoices() const;
    static QVariantMap labels();
    static QVariantMap hints();

    // Checks, then adds or changes the station; closeRequested() on success, a notice on failure.
    Q_INVOKABLE void save();
    Q_INVOKABLE void discover();
    // Applies the offered stream at index and withdraws the offer; -1 withdraws it only.
    Q_INVOKABLE void chooseStream(int index);

    QCoro::Task<> saveNow();
    QCoro::Task<> discoverNow();

Q_SIGNALS:
    void fieldsChanged();
    void errorsChanged();
    void stationChanged();
    void busyChanged();
    void streamChoicesChanged();
    void closeRequested();

private:
    void setField(QString StationFormFields::*field, const QString &text);
    void setFields(const StationFormFields &fields);
    void setSaving(bool saving);
    void setDiscovering(bool discovering);
    void notify(const QString &text);

    QPointer<Registry> m_registry;
    std::optional<RadioStation> m_station;
    StationFormFields m_fields;
    QString m_nameError;
    QString m_urlError;
    bool m_saving = false;
    bool m_discovering = false;
    QList<DiscoveredStream> m_offered;
};

} // namespace halcyra
