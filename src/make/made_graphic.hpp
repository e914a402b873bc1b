// What every SOURCE gives: graphics in order, each with the name it came
// with (possibly empty, possibly longer than a name record holds; the run
// cuts it and says so).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "io/host_files.hpp"
#include "library/records.hpp"

namespace pelnor::make {

struct SplitVolume;  // image_volumes.hpp

struct MadeGraphic {
  GraphicRecord record{};
  std::string name;
};

// One reason a SOURCE, or a file in it, could not be used.
struct SourceFailure {
  std::string what;    // the path concerned
  std::string reason;  // "is a FIFO, not a file", "not a picture: ..."
};

struct SourceOutcome {
  std::vector<MadeGraphic> graphics;
  std::string found;                    // what was found there: "library, 14 graphics (14 named)"
  std::vector<SourceFailure> failures;  // non-empty: the SOURCE is left out
  std::vector<FileIdentity> inputs;     // every host file read for it
  std::size_t pictures = 0;             // of its graphics, those made from pictures (--name names one)
  // A volume of a split set: no graphics yet, read with the other volumes
  // of its set once the run has every SOURCE (split_sets.hpp).
  std::shared_ptr<const SplitVolume> split_volume;
};

}  // namespace pelnor::make
