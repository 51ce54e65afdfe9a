#pragma once
// What a child program was started with: a line for a stand-in's shell script that lists the
// descriptors it got, and the reading of that list.
#include <filesystem>
#include <string>

namespace kestrova::test {

// Shell lines that write `ls -l /proc/self/fd` to `listing` (renamed into place once complete).
std::string list_descriptors_into(const std::filesystem::path& listing);

// The descriptor numbers of such a listing, without the one `ls` opened to read the folder:
// "0 1 2" for a program that got only the standard streams.
std::string listed_descriptors(const std::string& listing);

}  // namespace kestrova::test
