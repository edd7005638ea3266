#pragma once

// The programs under test, as the build placed them.
namespace e2e {

inline constexpr const char* kServerBinary = GE_SERVER_BINARY;
inline constexpr const char* kExportBinary = GE_EXPORT_BINARY;

}  // namespace e2e
