// Stands in for the application in the updater's tests: prints the version it was built as.
#include <cstdio>

int main() {
  std::puts(PAYLOAD_VERSION);
  return 0;
}
