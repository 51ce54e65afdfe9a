#pragma once
// Starting other programs: never through a shell, so no argument is ever re-read as a command, and
// with standard input, output and error only, so no other descriptor of this process reaches them.
#include <string>
#include <vector>

#include "util/result.hpp"

namespace kestrova::util {

// Runs the program, found through the search path of the process's environment, with the
// arguments, its standard input reading nothing and its output and error output discarded, and
// waits for it to end. Answers its exit status; fails when it could not be started ("No such file
// or directory (os error 2)") or was ended by a signal.
Result<int> run_quietly(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program, found through the search path, with the arguments and this process's
// standard streams, and does not wait for it: a thread of its own waits for it to end, so it never
// stays behind as a zombie. Fails only when it could not be started.
Result<> start_detached(const std::string& program, const std::vector<std::string>& arguments);

// Replaces this process with the program at the path `executable` and the arguments (the first
// one being its name), this environment and a mark in it that close_inherited_descriptors() reads.
// Returns only when that failed, with the reason.
Error replace_process(const std::string& executable, const std::vector<std::string>& arguments);

// The program's first step, while it still has a single thread: when replace_process() started
// it, closes every descriptor above standard error and removes the mark. Descriptors the old image
// had open, even one another of its threads opened just before the exec, end here.
void close_inherited_descriptors();

}  // namespace kestrova::util
