#pragma once
// The built-in service-name table: TCP service name -> port, exact and case-sensitive.
#include <cstdint>
#include <string_view>

namespace corvane::path {

// The answer for a name the table does not hold; no row has this port.
inline constexpr std::uint16_t unknown_service_port = 65535;

// The table's port for exactly this name, or unknown_service_port. Never allocates.
std::uint16_t service_port(std::string_view name) noexcept;

}  // namespace corvane::path
