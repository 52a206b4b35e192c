#include "PelorinCore/Engine/ZstandardFrameDecoder.hpp"

#include <zstd.h>
#include <zstd_errors.h>

namespace pelorin {
namespace {

// 128 MiB, the largest window an encoder uses without being told to go further.
constexpr int largestWindowLog = 27;

}  // namespace

struct ZstandardFrameDecoder::Context {
    ZSTD_DCtx* stream = ZSTD_createDCtx();
    ~Context() { ZSTD_freeDCtx(stream); }
};

ZstandardFrameDecoder::ZstandardFrameDecoder()
    : context_(std::make_unique<Context>()), output_(ZSTD_DStreamOutSize()) {
    ZSTD_DCtx_setParameter(context_->stream, ZSTD_d_windowLogMax, largestWindowLog);
}

ZstandardFrameDecoder::~ZstandardFrameDecoder() = default;

ZstandardFrameDecoder::Outcome ZstandardFrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    if (context_->stream == nullptr) return Outcome::refused;
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    // A full output buffer may hold back decoded bytes, so go on until it is left with room.
    for (;;) {
        ZSTD_outBuffer out{output_.data(), output_.size(), 0};
        const std::size_t result = ZSTD_decompressStream(context_->stream, &out, &in);
        if (ZSTD_isError(result)) {
            const auto code = ZSTD_getErrorCode(result);
            return code == ZSTD_error_frameParameter_windowTooLarge || code == ZSTD_error_memory_allocation
                       ? Outcome::refused
                       : Outcome::broken;
        }
        if (result == 0) return in.pos == in.size ? Outcome::finished : Outcome::broken;
        if (in.pos == in.size && out.pos < out.size) return Outcome::decoded;
    }
}

}  // namespace pelorin
