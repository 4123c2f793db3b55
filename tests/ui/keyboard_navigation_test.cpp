/*
 * Checks keyboard_actions, which turns the keys pressed in a frame into navigation actions. The
 * cases list keys in shuffled order and with repeats, while the expected NavActions follow one
 * fixed order with each action at most once, so the result must depend only on which keys are
 * down. With the editor open, only Escape and Enter act, and Enter gives Start in place of Select.
 */
#include "ui/keyboard_navigation.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vellomar {
namespace {

// Turns a braced list into a vector, so a case can hold a key list of any length, the empty one
// included.
std::vector<Key> keys(std::initializer_list<Key> list) {
  return list;
}

TEST(KeyboardActions, FollowTheTableOnceEachInTableOrder) {
  using enum Key;
  using A = NavAction;
  struct Case {
    std::string name;
    std::vector<Key> pressed;
    bool editor_open;
    NavActions expected;
  };
  const Case cases[] = {
      {"nothing", keys({}), false, {}},
      {"arrows", keys({ArrowRight, ArrowUp}), false, {A::Up, A::Right}},
      {"all four arrows",
       keys({ArrowDown, ArrowLeft, ArrowUp, ArrowRight}),
       false,
       {A::Up, A::Down, A::Left, A::Right}},
      {"Enter and Space give one Select", keys({Space, Enter}), false, {A::Select}},
      {"a key repeated by the system acts once",
       keys({ArrowDown, ArrowDown, ArrowDown}),
       false,
       {A::Down}},
      {"Space alone", keys({Space}), false, {A::Select}},
      {"Escape", keys({Escape}), false, {A::Back}},
      {"Q and Page Up give one PrevTab", keys({PageUp, Q}), false, {A::PrevTab}},
      {"E and Page Down give one NextTab", keys({E, PageDown}), false, {A::NextTab}},
      {"F2 and F5", keys({F5, F2}), false, {A::Edit, A::Play}},
      {"everything",
       keys({F5, F2, E, Q, Escape, Space, ArrowRight, ArrowLeft, ArrowDown, ArrowUp}),
       false,
       {A::Up, A::Down, A::Left, A::Right, A::Select, A::Back, A::PrevTab, A::NextTab, A::Edit,
        A::Play}},
      {"editor open: arrows, tabs and function keys do nothing",
       keys({ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Space, Q, E, PageUp, PageDown, F2, F5}),
       true,
       {}},
      {"editor open: Escape closes", keys({Escape}), true, {A::Back}},
      {"editor open: Enter saves", keys({Enter}), true, {A::Start}},
      {"editor open: Escape then Enter", keys({Enter, Escape}), true, {A::Back, A::Start}},
  };
  // The case name goes into the failure message to show which row differed.
  for (const Case& c : cases) {
    EXPECT_EQ(keyboard_actions(c.pressed, c.editor_open), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vellomar
