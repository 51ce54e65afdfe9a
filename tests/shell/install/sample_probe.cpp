// Asks the slide library's command table for the sample deck and prints the answer as the
// dispatcher would send it ("ok " or "error ", then the JSON text). The install test places a copy
// beside the installed application, where it sees the same sample-folder candidates.
#include <boost/json/object.hpp>
#include <iostream>

#include "library/library_commands.hpp"
#include "util/runtime.hpp"

int main() {
  kestrova::util::Runtime runtime(1, 1);
  kestrova::ipc::CommandTable table;
  kestrova::library::register_library_commands(table, nullptr, runtime.blocking());
  const kestrova::ipc::CommandTable::Entry* entry = table.find("load_sample_presentation");
  if (entry == nullptr || !entry->sync) {
    std::cerr << "load_sample_presentation is not a synchronous command\n";
    return 2;
  }
  const boost::json::object no_args;
  const kestrova::ipc::Answer answer = kestrova::ipc::to_answer(
      entry->sync(kestrova::ipc::Args(no_args, "load_sample_presentation")));
  std::cout << (answer.ok ? "ok " : "error ") << answer.json << "\n";
  return answer.ok ? 0 : 1;
}
