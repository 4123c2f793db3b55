#pragma once

// The heights of the header's and the footer's single row, from the fonts they use, so that
// the bars have their height from the very first frame.

namespace vellomar {

float header_row_height();
float footer_row_height();

}  // namespace vellomar
