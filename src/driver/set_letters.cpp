#include "driver/set_letters.hpp"

namespace pelnor {

int next_set_letter(SetLetterSequence& sequence) {
  int letter = sequence.letter + 1;
  sequence.letter = letter;
  if (letter > '9' && letter < 'A') return kNoMoreSets;  // past '9': ':' .. '@'
  if (letter > 'Y') letter = '0';                         // 'Z' is never a set
  if (letter == 'I') letter = 'J';                        // nor are I and O
  if (letter == 'O') letter = 'P';
  sequence.letter = letter;
  sequence.set_size = (letter == 'X' || letter == 'Y') ? 6 : 9;
  return letter;
}

}  // namespace pelnor
