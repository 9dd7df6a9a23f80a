/*
 * Turns a watched range into a debugger view request, gives the byte count its buffers must hold,
 * checks a filled buffer against it, and clears copied bytes. Ranges longer than kMaxRange ask for
 * the whole main RAM instead.
 */
#include "integrations/neuro_watch.h"

namespace cx {
namespace neuro {

ViewRequest WatchFeed::requestFor(uint32_t address, uint32_t length)
{
    ViewRequest request;
    // Example: a 65536-byte range is requested as is, while a 65537-byte one reads all kMainRam
    // bytes.
    if (length <= kMaxRange) {
        request.kind = ViewRequest::Memory;
        request.address = address;
        request.length = length;
    } else {
        request.kind = ViewRequest::MainRam;
    }
    return request;
}

size_t WatchFeed::expectedBytes(const ViewRequest &request)
{
    return request.kind == ViewRequest::MainRam ? kMainRam : request.length;
}

bool WatchFeed::answers(const ViewBuffer &buffer, const ViewRequest &request)
{
    return buffer.ok && buffer.kind == request.kind && buffer.address == request.address &&
           buffer.length == request.length && buffer.bytes.size() == expectedBytes(request);
}

void WatchFeed::forgetBytes()
{
    bytes.clear();
    lastRead = kNever;
}

}  // namespace neuro
}  // namespace cx
