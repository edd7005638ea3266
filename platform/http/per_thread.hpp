#pragma once

#include "idle_trim.hpp"
#include "text_files.hpp"

namespace platform::http {

// What the connections of one server thread share, and only they: no lock.
struct PerThread {
  TextFiles files;
  IdleTrim idle;
};

}  // namespace platform::http
