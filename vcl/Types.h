#pragma once
// The framework's small geometry records (unit "Types").

#include <cstdint>

namespace vcl {

/// `a + b` and `a - b` as the framework's 32-bit integers compute them,
/// wrapping past the range instead of overflowing: coordinates are any
/// integers a script writes, and the geometry on them must stay defined.
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

/// A point: X then Y, two 32-bit integers, as the framework lays it out.
struct TPoint {
    std::int32_t X = 0; ///< horizontal coordinate
    std::int32_t Y = 0; ///< vertical coordinate
    /// Equal when both coordinates are.
    constexpr bool operator==(const TPoint&) const = default;
};

/// A rectangle: Left, Top, Right, Bottom, four 32-bit integers in one
/// 16-byte block, as the framework lays it out.
struct TRect {
    std::int32_t Left = 0;   ///< left edge
    std::int32_t Top = 0;    ///< top edge
    std::int32_t Right = 0;  ///< right edge (exclusive)
    std::int32_t Bottom = 0; ///< bottom edge (exclusive)
    /// Equal when all four edges are.
    constexpr bool operator==(const TRect&) const = default;
    /// Right minus Left.
    constexpr std::int32_t Width() const noexcept { return WrapSub(Right, Left); }
    /// Bottom minus Top.
    constexpr std::int32_t Height() const noexcept { return WrapSub(Bottom, Top); }
};

static_assert(sizeof(TPoint) == 8, "TPoint is two 32-bit integers");
static_assert(sizeof(TRect) == 16, "TRect is one 16-byte block");

/// A point from its coordinates.
constexpr TPoint Point(std::int32_t x, std::int32_t y) noexcept {
    return TPoint{x, y};
}
/// A rectangle from its four edges.
constexpr TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right,
                     std::int32_t bottom) noexcept {
    return TRect{left, top, right, bottom};
}
/// A rectangle from its origin and size.
constexpr TRect Bounds(std::int32_t left, std::int32_t top, std::int32_t width,
                       std::int32_t height) noexcept {
    return TRect{left, top, WrapAdd(left, width), WrapAdd(top, height)};
}

/// Horizontal placement of a text in its box (labels, panels, check boxes …).
enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

} // namespace vcl
