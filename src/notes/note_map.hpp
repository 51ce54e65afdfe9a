#pragma once
#include <map>
#include <string>

#include <boost/json/object.hpp>

namespace kestrova::notes {

// Slide key to note text. Keys are whatever the source spelled ("3", "intro"); the order of the
// members carries no meaning.
using NoteMap = std::map<std::string, std::string>;

boost::json::object note_map_json(const NoteMap& notes);

}  // namespace kestrova::notes
