#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace load {

// The two protocols a load test runs over, as a test parameter.
struct Protocol {
  const char* name;
  bool http2;
};

inline constexpr Protocol kProtocols[] = {{"http1", false}, {"http2", true}};

// Test names and failure messages show the protocol by its name.
inline void PrintTo(const Protocol& p, std::ostream* os) {
  *os << p.name;
}

inline std::string protocolName(const ::testing::TestParamInfo<Protocol>& info) {
  return info.param.name;
}

}  // namespace load
