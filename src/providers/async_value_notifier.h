#pragma once

#include "core/async_value.h"
#include "core/errors.h"
#include "core/notifier.h"

#include <QPointer>
#include <qcorotask.h>

#include <functional>

namespace halcyra {

// A value loaded once by an asynchronous function: loading, then the value or the error's
// text form. Loading starts at construction; reload() starts again.
template<typename T>
class AsyncValueNotifier : public Notifier<AsyncValue<T>> {
public:
    using Loader = std::function<QCoro::Task<T>()>;

    explicit AsyncValueNotifier(Loader loader)
        : m_loader(std::move(loader))
    {
        reload();
    }

    QCoro::Task<> reload()
    {
        const int generation = ++m_generation;
        this->publish(AsyncValue<T>::loading());
        QPointer<NotifierBase> self(this);
        Loader loader = m_loader; // the call may outlive this holder
        AsyncValue<T> next;
        try {
            next = AsyncValue<T>::data(co_await loader());
        } catch (...) {
            next = AsyncValue<T>::error(std::current_exception());
        }
        if (!self || generation != m_generation)
            co_return;
        this->publish(std::move(next));
    }

private:
    Loader m_loader;
    int m_generation = 0;
};

} // namespace halcyra
