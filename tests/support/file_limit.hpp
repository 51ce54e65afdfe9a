#pragma once
// Runs a step in a forked child under a resource limit: files that may grow to at most `bytes`
// (RLIMIT_FSIZE, SIGXFSZ ignored, so a write past it fails with EFBIG), a write that fails
// half-way without a full disk; or an address space of at most `bytes` (RLIMIT_AS), so a step
// that reads too much into memory fails instead of reaching for the machine's memory.
#include <cstddef>
#include <functional>
#include <string>

namespace kestrova::test {

// The text `body` returned in the child, or a short description of what went wrong with the child.
// The child's standard error goes to /dev/null.
std::string in_child_with_file_limit(std::size_t bytes, const std::function<std::string()>& body);

// The same, but SIGXFSZ is left to end the child at its first write past the limit, as a crash or
// a kill would in the middle of a save: whatever that write was part of stays as it was left.
// Answers "killed by signal 25" when it came to that.
std::string in_child_killed_at_file_limit(std::size_t bytes,
                                          const std::function<std::string()>& body);

// The same with the address space limited. AddressSanitizer reserves terabytes of address space
// for itself: under it the step runs without the limit.
std::string in_child_with_memory_limit(std::size_t bytes, const std::function<std::string()>& body);

}  // namespace kestrova::test
