// Zone group topology answers: normalisation, duplicate detection and the update of speakers.
#include "fuzz_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/zonegroupstate/zone_group_state.h"

#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quor::fuzz::silenceLogging();
    const QString xml = quor::fuzz::textOf(data, size);
    auto state = std::make_shared<quor::ZoneGroupState>();
    for (int pass = 0; pass < 2; ++pass) {   // the second pass is the duplicate path
        try {
            state->processPayload(xml, QStringLiteral("127.0.0.1"));
        } catch (const halcyra::AppError &) {
        }
    }
    for (const auto &group : state->groups())
        (void)group.toString();
    return 0;
}
