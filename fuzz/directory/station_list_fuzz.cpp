// Feeds arbitrary bytes as a directory reply body through the station and tag list decoders.
// Any input must give records or an AppError; records must survive a toJson round trip.
#include "core/errors.h"
#include "models/station.h"
#include "models/tag.h"
#include "services/api_base.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace halcyra;
    const HttpResponse response{.statusCode = 200,
                                .body = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))};
    try {
        const auto stations = ApiBase::decodeList<RadioStation>(response, &RadioStation::fromJson);
        for (const RadioStation &station : stations) {
            (void)station.tagList();
            (void)station.playUrl();
            const QJsonDocument written = QJsonDocument::fromJson(station.toJson());
            if (!written.isObject() || RadioStation::fromJson(written.object()) != station)
                std::abort(); // toJson wrote something that does not read back as the same station
        }
    } catch (const AppError &) {
    }
    try {
        (void)ApiBase::decodeList<RadioTag>(response, &RadioTag::fromJson);
    } catch (const AppError &) {
    }
    return 0;
}
