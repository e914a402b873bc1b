/*
 * Checks that next_set_letter steps one SetLetterSequence through testing::kSetLetters, updating
 * its letter and set_size on each call, and then returns kNoMoreSets. The letters skip I, O and Z:
 * A to Y gives 23 sets and the digits ten more, 33 sets holding 291 graphics.
 */
#include "driver/set_letters.hpp"

#include <gtest/gtest.h>

#include "support/graphics.hpp"

namespace pelnor {
namespace {

TEST(NextSetLetter, GivesTheThirtyThreeSetsInOrderThenEnds) {
  SetLetterSequence sequence;
  int graphics = 0;
  for (const char expected : testing::kSetLetters) {
    const int letter = next_set_letter(sequence);
    ASSERT_EQ(letter, expected);
    EXPECT_EQ(sequence.letter, expected);
    EXPECT_EQ(sequence.set_size, testing::model_set_size(expected)) << expected;
    graphics += sequence.set_size;
  }
  EXPECT_EQ(next_set_letter(sequence), kNoMoreSets);
  EXPECT_EQ(graphics, 291);
}

TEST(NextSetLetter, SkipsIOAndZAtTheirPlaces) {
  SetLetterSequence sequence;
  int calls[35] = {};
  // calls is indexed from 1, so each index is the number of the call; slot 0 stays 0.
  for (int call = 1; call <= 34; ++call) calls[call] = next_set_letter(sequence);
  EXPECT_EQ(calls[1], 'A');
  EXPECT_EQ(calls[9], 'J');
  EXPECT_EQ(calls[14], 'P');
  EXPECT_EQ(calls[22], 'X');
  EXPECT_EQ(calls[23], 'Y');
  EXPECT_EQ(calls[24], '0');
  EXPECT_EQ(calls[33], '9');
  EXPECT_EQ(calls[34], kNoMoreSets);
}

}  // namespace
}  // namespace pelnor
