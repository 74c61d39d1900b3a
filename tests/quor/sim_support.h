#pragma once

#include "quor/src/core/quor.h"
#include "quor/src/core/quor_settings.h"

#include "speaker_sim.h"

#include <QHostAddress>
#include <QTcpServer>

#include <memory>

namespace halcyra::test {

// Speakers listen on 1400; when this process may not bind it, every simulator of the
// process uses one other free port instead. Chosen once, before any device exists.
inline quint16 speakerPort(const QString &probeAddress)
{
    static const quint16 port = [&probeAddress] {
        QTcpServer probe;
        if (probe.listen(QHostAddress(probeAddress), 1400))
            return quint16(1400);
        probe.listen(QHostAddress(probeAddress), 0);
        return probe.serverPort();
    }();
    quor::QuorSettings::setPort(port);
    return port;
}

// A started simulator, or none (the test then fails with the reason printed).
inline std::unique_ptr<sim::SpeakerSim> startSpeaker(const QString &address, const QString &uuid,
                                                     const QString &zoneName)
{
    auto speaker = std::make_unique<sim::SpeakerSim>(address, uuid, zoneName);
    if (!speaker->start(speakerPort(address))) {
        qWarning("cannot start a speaker simulator on %s: %s", qPrintable(address), qPrintable(speaker->errorString()));
        return nullptr;
    }
    return speaker;
}

} // namespace halcyra::test
