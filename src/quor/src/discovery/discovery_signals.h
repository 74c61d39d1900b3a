#pragma once

#include <QObject>

namespace quor::detail {

// A one-off "it is decided" signal that a coroutine awaits with a time limit.
class Settled : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

} // namespace quor::detail
