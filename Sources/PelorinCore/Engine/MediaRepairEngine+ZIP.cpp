/*
 * Runs the ZIP repair around `rebuildZIPArchive`: it reads the whole input, lets that function
 * build the new archive in memory, and either writes the result or turns the outcome into a
 * bilingual failure report. Whether the rebuild produced content decides between the two; the
 * outcome only selects the wording.
 */
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/ZIPRebuild.hpp"

namespace pelorin {

namespace {

// Both pointers refer to string literals, so a Summary can be returned and copied freely.
struct Summary {
    const char* en;
    const char* tr;
};

Summary failureSummary(mediarepair::ZIPRebuild::Outcome outcome) {
    using Outcome = mediarepair::ZIPRebuild::Outcome;
    // There is no default label, so a compiler that checks switches over enums can point out an
    // outcome added later.
    switch (outcome) {
        case Outcome::noLocalHeader:
            return {"No ZIP Local File Headers (`PK\\x03\\x04`) found.",
                    "Dosyada geçerli ZIP yerel dosya başlığı (`PK\\x03\\x04`) bulunamadı."};
        case Outcome::needsZip64:
            return {
                "The salvaged members need Zip64 offsets, which this rebuild does not write; no archive was "
                "written.",
                "Kurtarılan dosyalar Zip64 konumları gerektiriyor; bu onarım Zip64 yazmadığı için arşiv "
                "yazılmadı."};
        case Outcome::noSalvageableMember:
        // Listed for completeness: the caller asks for a summary only when there is no content.
        case Outcome::rebuilt:
            break;
    }
    return {"No intact ZIP member entries could be salvaged.", "Kurtarılabilir sağlam ZIP dosya kaydı bulunamadı."};
}

}  // namespace

MediaRepairReport MediaRepairEngine::repairZIPArchive(const std::string& inputPath,
                                                      const std::string& outputPath) const {
    mediarepair::refuseOverwriting(inputPath, outputPath);
    const auto input = mediarepair::readWholeFile(inputPath);
    const auto inputBytes = static_cast<std::int64_t>(input.size());
    auto rebuild = mediarepair::rebuildZIPArchive(input);
    if (!rebuild.content) {
        const auto summary = failureSummary(rebuild.outcome);
        auto report = mediarepair::unsuccessfulReport(inputPath, outputPath, MediaRepairKind::zipArchiveReconstruct,
                                                      inputBytes, summary.en, summary.tr);
        // Moved after the report is made, so that a failed rebuild still passes on what it noted
        // about damaged members.
        report.diagnostics = std::move(rebuild.damagedMembers);
        return report;
    }
    // `content` is known to be set here, and moving it avoids a second copy of the whole archive
    // in memory.
    return mediarepair::writeRepairedFile(inputPath, outputPath, MediaRepairKind::zipArchiveReconstruct, inputBytes,
                                          std::move(*rebuild.content));
}

}  // namespace pelorin
