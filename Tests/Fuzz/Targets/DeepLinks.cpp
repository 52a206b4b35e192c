// A link handed to the system from outside, read by each of its link parsers.
#include <cstdint>
#include <string_view>

#include "DrevonCore/Engine/SmartURLCommand.hpp"
#include "FerrowCore/Models/DiskURLCommand.hpp"
#include "PelorinCore/Models/RescueURLCommand.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view link(reinterpret_cast<const char*>(data), size);
    drevon::SmartURLCommand::parse(link);
    ferrow::DiskURLCommand::parse(link);
    pelorin::RescueURLCommand::parse(link);
    return 0;
}
