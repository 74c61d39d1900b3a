#pragma once

#include "sonos_provider.h"

#include "quor/src/renderers/renderer_description.h"

#include <QList>

#include <qcorotask.h>

namespace halcyra {

// The speakers first, in their topology order, then one target per generic renderer. A
// renderer on the address of a listed speaker is that speaker answering a second search,
// and a UDN seen before is the same renderer again: neither is listed twice.
QList<OutputTarget> mergeOutputTargets(const QList<OutputTarget> &speakers,
                                       const QList<quor::RendererDescription> &renderers);

// The search the app uses: the speakers' own (SSDP, then the subnet scan) and the search for
// generic renderers run side by side, so both fit in the same listening time. A failure of
// either leaves the other's finds.
QCoro::Task<QList<OutputTarget>> searchNetworkForOutputs(const NetworkInterfaces &interfaces);

} // namespace halcyra
