// Speaker answers: the decoding of a 200 answer and of a 500 fault.
#include "fuzz_support.h"

#include "quor/src/core/quor.h"
#include "quor/src/services/concrete_services.h"

#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quor::fuzz::silenceLogging();
    const QString body = quor::fuzz::textOf(data, size);
    try {
        // Decodes the body as a 200 answer. An AppError is an accepted outcome here.
        const auto response = quor::Service::unwrapArguments(body);
        (void)response;
    } catch (const halcyra::AppError &) {
    }
    try {
        // Runs the same body through the 500 fault handling of a loopback speaker's service.
        quor::Quor::forAddress(QStringLiteral("127.0.0.1")).avTransport().handleUpnpError(body);
    } catch (const halcyra::AppError &) {
    }
    return 0;
}
