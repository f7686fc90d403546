// Warn-level excursions: runs of samples in which a channel shown lies outside the warn levels.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "app/view/view_state.h"

namespace app::view {

WarnBounds warnBoundsOf(const ViewStyle& style);

// Whether sample `i` has a value of a shown channel outside the warn levels.
bool isOutside(const ViewData& d, const std::array<bool, 8>& shown, const WarnBounds& b,
               std::size_t i);

// The first sample of the next excursion that starts after sample `after`, or of the last one
// that starts before sample `before`; none when there is none.
std::optional<std::size_t> nextExcursion(const ViewData& d, const std::array<bool, 8>& shown,
                                         std::size_t after);
std::optional<std::size_t> previousExcursion(const ViewData& d, const std::array<bool, 8>& shown,
                                             std::size_t before);

}  // namespace app::view
