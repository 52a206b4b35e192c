// A damaged media file handed to the corruption probe and to one of the repairs; the first byte picks the
// repair. For a video the second byte says how much of the rest is the healthy reference clip.
#include <cstdint>
#include <span>
#include <vector>

#include "PelorinCore/Engine/MediaCorruptionProbe.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputSplitter input(data, size);
    // Kinds 0 to 4 are the single-file repairs in the switch below; 5 is the video repair, which
    // needs two files and returns before it.
    const std::uint8_t repair = input.byte() % 6;
    const pelorin::MediaRepairEngine engine([] { return std::nullopt; });
    // Removes the output and inputs of the run before, so a repair starts without an old out.bin.
    fuzz::clearScratch("repair");
    const auto output = (fuzz::scratchFolder() / "repair" / "out.bin").string();

    if (repair == 5) {
        const std::size_t referenceShare = input.byte();
        // The share is counted in 256ths: of 1000 bytes, a share of 64 gives 250 to the reference,
        // and 255 gives 996. The damaged part is therefore empty only when nothing is left to
        // split.
        const auto reference = input.take(input.rest().size() * referenceShare / 256);
        const auto damaged = input.rest();
        const auto referencePath = fuzz::writeScratchFile("repair/reference.mp4", reference);
        const auto damagedPath = fuzz::writeScratchFile("repair/damaged.mp4", damaged);
        pelorin::MediaCorruptionProbe::detect(damagedPath.string(), "mp4", static_cast<std::int64_t>(damaged.size()));
        engine.repairTruncatedMP4(damagedPath.string(), referencePath.string(), output, false);
        // The box functions work on a copy in memory, as the fuzzer's own input must stay
        // unchanged.
        std::vector<std::uint8_t> bytes(reference.begin(), reference.end());
        pelorin::MediaRepairEngine::inspectMP4Boxes(bytes);
        pelorin::MediaRepairEngine::patchChunkOffsetAtoms(bytes, static_cast<std::int64_t>(damaged.size()));
        return 0;
    }
    const auto inputPath = fuzz::writeScratchFile("repair/input.bin", input.rest()).string();
    pelorin::MediaRepairEngine::detectRepairKind(inputPath);
    // Only the PNG repair is probed as png; the other kinds, PDF and ZIP included, are probed as
    // jpg.
    pelorin::MediaCorruptionProbe::detect(inputPath, repair == 1 ? "png" : "jpg",
                                          static_cast<std::int64_t>(input.rest().size()));
    switch (repair) {
        case 0: engine.repairJPEG(inputPath, output); break;
        case 1: engine.repairPNG(inputPath, output); break;
        case 2: engine.repairPDF(inputPath, output); break;
        case 3: engine.extractRAWEmbeddedPreview(inputPath, output); break;
        default: engine.repairZIPArchive(inputPath, output); break;
    }
    return 0;
}
