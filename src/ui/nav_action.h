#pragma once

#include <cstdint>
#include <vector>

namespace vellomar {

// One step of gamepad or keyboard navigation. A frame gathers a short list of them (gamepad
// first, then keyboard) and applies them in order.
enum class NavAction : uint8_t {
  Up = 0,       // previous row / keyboard row up
  Down = 1,     // next row / keyboard row down
  Left = 2,     // step the focused row's value down / key to the left
  Right = 3,    // step the focused row's value up / key to the right
  Select = 4,   // activate the focused row / press the focused key / confirm
  Back = 5,     // back to PLAY / close the keyboard / cancel
  Edit = 6,     // the page's secondary action / delete the last typed character
  Play = 7,     // start the game
  PrevTab = 8,  // previous page
  NextTab = 9,  // next page
  Start = 10,   // start the game / save the typed name
};

using NavActions = std::vector<NavAction>;

}  // namespace vellomar
