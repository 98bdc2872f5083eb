// HEVC pictures handed to libheif already RGB (see heif_hevc_rgb.h).
#include "heif_hevc_rgb.h"

#include <libheif/heif.h>

#include <atomic>
#include <new>

namespace decoders {
namespace {
// Null until an RgbHevcHere makes a request; each thread has its own, so a decode on another
// thread never sees this one.
thread_local HevcRgbRequest* requestHere = nullptr;
std::atomic<int> conversions{0};
}  // namespace

RgbHevcHere::RgbHevcHere(const heif_image_handle* handle) : Previous(requestHere), Own(nullptr) {
    HevcRgbRequest request;
    if (!ReadHandleCoding(handle, request)) return;
    // If this allocation fails, or the handle's coding cannot be read, Own stays null and an outer
    // object's request stays in force.
    Own = new (std::nothrow) HevcRgbRequest(request);
    if (Own) requestHere = Own;
}

RgbHevcHere::~RgbHevcHere() {
    // Restoring Previous lets these objects nest, provided they are destroyed on their own thread
    // in reverse order.
    if (Own) requestHere = Previous;
    delete Own;
}

HevcRgbRequest* HevcRgbRequestHere() { return requestHere; }

int RgbHevcConversions() { return conversions.load(std::memory_order_relaxed); }
void CountRgbHevcConversion() { conversions.fetch_add(1, std::memory_order_relaxed); }

}  // namespace decoders
