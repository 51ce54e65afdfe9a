#include "lib.hpp"
#include "util/process.hpp"

// Calls close_inherited_descriptors before anything else, then hands control to run.
int main() {
  kestrova::util::close_inherited_descriptors();
  kestrova::run();
}
