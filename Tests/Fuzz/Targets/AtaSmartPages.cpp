// The ATA S.M.A.R.T. data page and threshold page as a drive returns them, with its own verdict.
#include <cstdint>
#include <vector>

#include "DrevonCore/Engine/NativeATASmartReader.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/FuzzScratch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputSplitter input(data, size);
    const bool thresholdExceeded = input.byte() & 1;
    const auto dataPage = input.take(512);
    const auto thresholdPage = input.rest();
    ferrow::PhysicalDiskInfo disk;
    disk.id = "disk1";
    disk.busProtocol = ferrow::DiskBusProtocol::sata;
    const auto report = drevon::NativeATASmartReader::parseATASmartBinary(
        {dataPage.begin(), dataPage.end()}, {thresholdPage.begin(), thresholdPage.end()}, thresholdExceeded, disk, {});
    if (report) host::encodeJson(*report, host::JsonStyle::compact);
    return 0;
}
