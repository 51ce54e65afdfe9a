#include "lib.hpp"

int main() {
  kestrova::run();
}
