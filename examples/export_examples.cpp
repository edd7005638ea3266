// export-examples: writes the five pictures as ex1.svg … ex6.svg into the current
// directory, one line on standard output after each file.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "examples/export.hpp"

int main(int argc, char** argv) {
  const char* name = argc > 0 && argv[0] != nullptr ? argv[0] : "export-examples";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  try {
    ExamplesDraw::main();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    return 1;
  }
  return 0;
}
