// The volumes of a split set, given in any order, taken as one collection.
// pelnor-disk --split writes NAME.1.po, NAME.2.po, ... (or .dsk), each set
// of a SOURCE whole on one volume and the sets in set order from volume 1:
// the volumes of one set are the images pelnor-disk wrote (own_image.hpp)
// whose file names are NAME.k of one NAME and kind (ProDOS or DOS 3.3).
// They are read in the order of k, which is the order of the sets they hold,
// at the place of the first of them given, and only whole: a number given
// twice, a number missing between 1 and the highest, a ProDOS volume dated
// otherwise than the first (one run dates all its volumes), a folder's
// sheets on two volumes, out of the volumes' order, or not running from
// SET.A without a gap (a volume not given), or a volume that cannot be read
// refuse the set, each named.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "make/sources.hpp"

namespace pelnor::make {

struct TakenSource {
  std::string label;  // the argument, or "BIG.1.po to BIG.17.po"
  ReadSource read;
  std::size_t arguments = 1;  // the SOURCEs of the command line it stands for
};

// `reads[i]` is what read_source gave for `arguments[i]`.
std::vector<TakenSource> join_split_sets(const std::vector<std::string>& arguments, std::vector<ReadSource> reads);

}  // namespace pelnor::make
