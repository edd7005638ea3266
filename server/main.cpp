// graphics-examples: serves the page of example pictures on TCP port 8000.

#include <cstdio>
#include <cstring>
#include <exception>

#include "server/app.hpp"

int main(int argc, char** argv) {
  const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "graphics-examples";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  try {
    Server::main();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  return 0;
}
