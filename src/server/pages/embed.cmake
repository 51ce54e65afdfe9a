# cmake -DOUTPUT=file.cpp "-DFILES=a|b" -P embed.cmake
# Writes a C++ source holding each file's bytes and the lookup `embedded_page(name)`.
string(REPLACE "|" ";" FILES "${FILES}")
set(arrays "")
set(entries "")
set(index 0)
foreach(path IN LISTS FILES)
  get_filename_component(name ${path} NAME)
  file(READ ${path} hex HEX)
  file(SIZE ${path} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Forty bytes a line keeps the generated file readable in a diff.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){40})" "\\1\n    " bytes "${bytes}")
  # A zero-length array is not valid C++: every array ends with a spare 0 that is not counted.
  string(APPEND arrays "const unsigned char page_${index}[] = {\n    ${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", page_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()

set(source "// Generated from src/server/pages/ at build time. Do not edit.
#include \"server/pages/embedded_pages.hpp\"

#include <cstddef>

namespace kestrova::server {

namespace {

${arrays}
struct Entry {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
};

const Entry entries[] = {
${entries}    {nullptr, nullptr, 0},
};

}  // namespace

std::optional<std::string_view> embedded_page(std::string_view name) {
  for (const Entry* e = entries; e->name != nullptr; ++e) {
    if (name == e->name) return std::string_view(reinterpret_cast<const char*>(e->bytes), e->size);
  }
  return std::nullopt;
}

}  // namespace kestrova::server
")

# Rewritten only when the text changes, so an unchanged set of pages rebuilds nothing.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${source}")
