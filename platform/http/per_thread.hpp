#pragma once

#include "idle_trim.hpp"

namespace platform::http {

// What the connections of one server thread share, and only they: no lock.
struct PerThread {
  IdleTrim idle;
};

}  // namespace platform::http
