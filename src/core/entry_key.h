#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

#include <concepts>
#include <memory>
#include <typeinfo>

namespace halcyra {

// What a family's argument must offer: equality and a Qt hash.
template<typename Arg>
concept FamilyArgument = std::equality_comparable<Arg> && std::copy_constructible<Arg>
    && requires(const Arg &arg) { { qHash(arg, size_t {}) } -> std::convertible_to<size_t>; };

namespace detail {
class EntryArgument {
public:
    virtual ~EntryArgument() = default;
    virtual bool equals(const EntryArgument &other) const = 0;
    virtual const void *pointer() const = 0;
    virtual QString describe() const = 0;
};

template<typename Arg>
class TypedEntryArgument final : public EntryArgument {
public:
    explicit TypedEntryArgument(Arg value) : m_value(std::move(value)) { }
    bool equals(const EntryArgument &other) const override
    {
        // Arguments of different types never match, whatever their text forms.
        if (typeid(other) != typeid(*this))
            return false;
        return static_cast<const TypedEntryArgument &>(other).m_value == m_value;
    }
    const void *pointer() const override { return &m_value; }
    QString describe() const override
    {
        if constexpr (std::is_convertible_v<Arg, QString>)
            return QString(m_value);
        else if constexpr (std::is_arithmetic_v<Arg>)
            return QString::number(m_value);
        else
            return QString::fromLatin1(typeid(Arg).name());
    }

private:
    Arg m_value;
};
} // namespace detail

// Names one registry entry: a provider's name, or a family's name with its argument.
// Two keys are equal when their names are and their arguments are of one type and equal.
class EntryKey {
public:
    EntryKey() = default;
    explicit EntryKey(QString name) : m_name(std::move(name)), m_hash(qHash(m_name)) { }

    template<FamilyArgument Arg>
    static EntryKey forArgument(QString name, const Arg &arg)
    {
        EntryKey key(std::move(name));
        key.m_argument = std::make_shared<detail::TypedEntryArgument<Arg>>(arg);
        key.m_hash = qHashMulti(0, key.m_name, qHash(arg, size_t {}));
        return key;
    }

    const QString &name() const { return m_name; }
    bool hasArgument() const { return m_argument != nullptr; }
    // The family argument, of the type the key was made with; null for a provider.
    const void *argument() const { return m_argument ? m_argument->pointer() : nullptr; }
    // For messages and logs only: "name" or "name(argument)".
    QString toString() const { return m_argument ? m_name + u'(' + m_argument->describe() + u')' : m_name; }

    friend bool operator==(const EntryKey &a, const EntryKey &b)
    {
        if (a.m_hash != b.m_hash || a.m_name != b.m_name)
            return false;
        if (!a.m_argument || !b.m_argument)
            return !a.m_argument && !b.m_argument;
        return a.m_argument->equals(*b.m_argument);
    }
    friend size_t qHash(const EntryKey &key, size_t seed = 0) { return qHashMulti(seed, key.m_hash); }

private:
    QString m_name;
    std::shared_ptr<const detail::EntryArgument> m_argument;
    size_t m_hash = 0;
};

} // namespace halcyra

Q_DECLARE_METATYPE(halcyra::EntryKey)
