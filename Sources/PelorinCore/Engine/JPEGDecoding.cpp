#include "PelorinCore/Engine/JPEGDecoding.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <vector>

namespace pelorin::JPEGDecoding {
namespace {

// A progressive or multi-scan photo keeps all its coefficients while it is decoded; a carved header
// may claim any size, so a photo that needs more is not decoded at all.
constexpr long mostDecodingMemory = 512L * 1024 * 1024;

struct ErrorTrap {
    jpeg_error_mgr manager{};
    std::jmp_buf escape{};
};

[[noreturn]] void escapeOnError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->escape, 1);
}

// Warnings are counted by the library; nothing is printed.
void keepQuiet(j_common_ptr) {}

// Everything the decoding allocates lives in `info` or in `row`, both owned by the caller, so that
// an error's jump out of the library leaves nothing to unwind here.
bool decodeAll(jpeg_decompress_struct& info, ErrorTrap& trap, std::span<const std::uint8_t> bytes,
               std::vector<JSAMPLE>& row) {
    if (setjmp(trap.escape) != 0) return false;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = mostDecodingMemory;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    info.dct_method = JDCT_ISLOW;
    if (!jpeg_start_decompress(&info)) return false;
    row.resize(static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(info.output_components));
    JSAMPROW rows[1] = {row.data()};
    while (info.output_scanline < info.output_height) {
        if (jpeg_read_scanlines(&info, rows, 1) != 1) return false;
    }
    return jpeg_finish_decompress(&info) && trap.manager.num_warnings == 0;
}

}  // namespace

bool decodesCleanly(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return false;
    ErrorTrap trap;
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = escapeOnError;
    trap.manager.output_message = keepQuiet;
    std::vector<JSAMPLE> row;
    const bool clean = decodeAll(info, trap, bytes, row);
    jpeg_destroy_decompress(&info);
    return clean;
}

}  // namespace pelorin::JPEGDecoding
