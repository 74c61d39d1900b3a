#pragma once

#include <QObject>

#include <memory>
#include <utility>

namespace halcyra {

// The signal half of every state holder; templates cannot declare signals themselves.
class NotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void stateChanged();
};

// A state holder owns one immutable State value and replaces it as a whole.
template<typename State>
class Notifier : public NotifierBase {
public:
    using StateType = State;
    explicit Notifier(State initial = {}, QObject *parent = nullptr)
        : NotifierBase(parent)
        , m_state(std::move(initial))
    {
    }

    const State &state() const { return m_state; }

protected:
    // Only the holder's own operations change its state. Equal values are not published
    // again, so listeners only hear real changes.
    void publish(State next)
    {
        if (next == m_state)
            return;
        m_state = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    State m_state;
};

// Calls callback(previous, next) whenever selector(state) changes; not on registration.
// The connection lives as long as context (and the notifier).
template<typename N, typename Selector, typename Callback>
QMetaObject::Connection listen(N *notifier, Selector selector, Callback callback, QObject *context)
{
    using Selected = std::decay_t<decltype(selector(notifier->state()))>;
    auto last = std::make_shared<Selected>(selector(notifier->state()));
    return QObject::connect(notifier, &NotifierBase::stateChanged, context,
                            [notifier, selector = std::move(selector), callback = std::move(callback), last] {
                                Selected next = selector(notifier->state());
                                if (next == *last)
                                    return;
                                Selected previous = std::exchange(*last, next);
                                callback(previous, next);
                            });
}

} // namespace halcyra
