#pragma once

#include <string>
#include <variant>

#include "debug/trace.hpp"

namespace kelvo::testing {

// A trace record in brief, "<level>:<value>:<value>...", one value for each of its fields in
// order (true or false for a flag); its name, message and time are left out.
inline std::string briefTrace(const TraceRecord& record) {
    std::string line(traceLevelName(record.level));
    for (const TraceField& field : record.fields) {
        line += ':';
        if (const auto* text = std::get_if<std::string_view>(&field.value)) line += *text;
        if (const auto* flag = std::get_if<bool>(&field.value)) line += *flag ? "true" : "false";
        if (const auto* number = std::get_if<std::int64_t>(&field.value)) line += std::to_string(*number);
        if (const auto* number = std::get_if<std::uint64_t>(&field.value)) line += std::to_string(*number);
        if (const auto* number = std::get_if<double>(&field.value)) line += std::to_string(*number);
    }
    return line;
}

}  // namespace kelvo::testing
