// Current-track reading: the first line is the track URI, the second its duration, the rest
// the DIDL-Lite metadata.
#include "fuzz_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/core/track_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quor::fuzz::silenceLogging();
    const QString text = quor::fuzz::textOf(data, size);
    const QString uri = text.section(u'\n', 0, 0);
    const QString duration = text.section(u'\n', 1, 1);
    const QString metadata = text.section(u'\n', 2);
    const quor::Response positionInfo{{QStringLiteral("TrackURI"), uri},
                                      {QStringLiteral("TrackDuration"), duration},
                                      {QStringLiteral("TrackMetaData"), metadata}};
    const auto &library = quor::Quor::forAddress(QStringLiteral("127.0.0.1")).musicLibrary();
    const auto track = quor::trackInfoFromPositionInfo(positionInfo, library);
    (void)track;
    return 0;
}
