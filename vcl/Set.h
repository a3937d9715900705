#pragma once
// Sets of enumeration members, one bit per ordinal (the framework's `set of`).

#include <cstdint>
#include <initializer_list>

namespace vcl {

/// A small set of enumeration members (at most 32), as the framework's
/// `set of` types: one bit per ordinal.
template <class E> class TSet {
public:
    /// The empty set.
    constexpr TSet() = default;
    /// The set of `members`.
    constexpr TSet(std::initializer_list<E> members) {
        for (E m : members)
            Include(m);
    }
    /// True when `m` is a member.
    constexpr bool Contains(E m) const noexcept { return (bits_ & Bit(m)) != 0; }
    /// Adds `m`.
    constexpr TSet& Include(E m) noexcept {
        bits_ |= Bit(m);
        return *this;
    }
    /// Removes `m`.
    constexpr TSet& Exclude(E m) noexcept {
        bits_ &= ~Bit(m);
        return *this;
    }
    /// True without members.
    constexpr bool Empty() const noexcept { return bits_ == 0; }
    /// Bit n stands for the member of ordinal n.
    constexpr std::uint32_t Bits() const noexcept { return bits_; }
    /// The set whose members are the bits of `bits`.
    static constexpr TSet FromBits(std::uint32_t bits) noexcept {
        TSet s;
        s.bits_ = bits;
        return s;
    }
    /// Same members.
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr std::uint32_t Bit(E m) noexcept {
        return std::uint32_t{1} << static_cast<unsigned>(m);
    }
    std::uint32_t bits_ = 0;
};

} // namespace vcl
