// A signed 128-bit integer of two 64-bit halves, for the products of 28.4 coordinates that
// overflow 64 bits; the same type on every target, 32-bit ones included.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>

namespace kt739::engine {

// Two's complement, wrapping on overflow; division truncates towards zero and the remainder
// takes the dividend's sign, as the built-in integers do. Any integer converts to it
// implicitly; it converts back only by a cast, keeping the low 64 bits.
class int128 {
  public:
    constexpr int128() = default;
    // A negative signed value fills the high half with ones, which extends its sign: -1 has both
    // halves all ones. An unsigned value gets a zero high half, so the largest 64-bit one stays
    // positive.
    template <std::integral T>
    constexpr int128(T value) // NOLINT(google-explicit-constructor): used as a wider integer
        : high_(std::signed_integral<T> && value < 0 ? ~std::uint64_t{0} : 0),
          low_(static_cast<std::uint64_t>(value)) {}

    static constexpr int128 from_halves(std::int64_t high, std::uint64_t low) {
        int128 r;
        r.high_ = static_cast<std::uint64_t>(high);
        r.low_ = low;
        return r;
    }
    constexpr std::int64_t high() const { return static_cast<std::int64_t>(high_); }
    constexpr std::uint64_t low() const { return low_; }

    template <std::integral T> constexpr explicit operator T() const {
        return static_cast<T>(low_);
    }
    // Working on the magnitude keeps small negative values exact: -1 converts as 0 * 2^64 + 1 and
    // is then negated, while its raw halves are both huge and would round. The lowest value works
    // too, because its magnitude reads as an unsigned 2^127.
    constexpr explicit operator double() const {
        const int128 m = magnitude();
        const double d =
            static_cast<double>(m.high_) * 18446744073709551616.0 + static_cast<double>(m.low_);
        return negative() ? -d : d;
    }

    friend constexpr bool operator==(const int128&, const int128&) = default;
    // The sign lives in the high half, so that half compares as signed and the low half as
    // unsigned. Comparing the low halves as signed would put 2^63 below 0.
    friend constexpr std::strong_ordering operator<=>(const int128& a, const int128& b) {
        if (a.high_ != b.high_) {
            return a.high() <=> b.high();
        }
        return a.low_ <=> b.low_;
    }

    constexpr int128 operator-() const { return int128{} - *this; }
    friend constexpr int128 operator+(const int128& a, const int128& b) {
        // An unsigned sum that wrapped is smaller than either operand, and that is the carry: all
        // ones plus 1 gives 0, which adds 1 to the high half.
        const std::uint64_t low = a.low_ + b.low_;
        return halves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
    }
    friend constexpr int128 operator-(const int128& a, const int128& b) {
        return halves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
    }
    friend constexpr int128 operator*(const int128& a, const int128& b) {
        // Only the low halves need their full product. The cross products count from bit 64 up, so
        // their low 64 bits suffice, and the product of the high halves starts at bit 128 and
        // drops out. The same bits come out for signed and unsigned operands.
        const int128 low = product(a.low_, b.low_);
        return halves(low.high_ + a.high_ * b.low_ + a.low_ * b.high_, low.low_);
    }
    friend constexpr int128 operator/(const int128& a, const int128& b) {
        // The built-in division handles operands that fit 64 bits, except -2^63 / -1: its quotient
        // 2^63 does not fit, so that pair goes through the magnitudes. The divisor must not be
        // zero.
        if (a.fits_64() && b.fits_64() &&
            !(a.low_ == min_64 && b.high() == -1 && b.low_ == ~0ULL)) {
            return static_cast<std::int64_t>(a.low_) / static_cast<std::int64_t>(b.low_);
        }
        const int128 q = magnitude_divide(a.magnitude(), b.magnitude(), nullptr);
        return a.negative() != b.negative() ? -q : q;
    }
    friend constexpr int128 operator%(const int128& a, const int128& b) {
        if (a.fits_64() && b.fits_64() &&
            !(a.low_ == min_64 && b.high() == -1 && b.low_ == ~0ULL)) {
            return static_cast<std::int64_t>(a.low_) % static_cast<std::int64_t>(b.low_);
        }
        int128 r;
        // The divisor's sign plays no part: -2^64 % 10 divides 2^64 by 10, leaves 6 and returns
        // -6.
        magnitude_divide(a.magnitude(), b.magnitude(), &r);
        return a.negative() ? -r : r;
    }
    friend constexpr int128 operator<<(const int128& a, int shift) {
        // A shift of 0 needs its own path, since the general one would shift the low half by 64,
        // which is undefined. The shift must lie in 0 .. 127.
        if (shift == 0) {
            return a;
        }
        if (shift >= 64) {
            return halves(a.low_ << (shift - 64), 0);
        }
        return halves((a.high_ << shift) | (a.low_ >> (64 - shift)), a.low_ << shift);
    }
    // Arithmetic: a negative value stays negative.
    friend constexpr int128 operator>>(const int128& a, int shift) {
        if (shift == 0) {
            return a;
        }
        // From 64 on, the high half moves down into the low one and copies of the sign fill the
        // high half.
        if (shift >= 64) {
            return from_halves(a.high() < 0 ? -1 : 0,
                               static_cast<std::uint64_t>(a.high() >> (shift - 64)));
        }
        return from_halves(a.high() >> shift, (a.low_ >> shift) | (a.high_ << (64 - shift)));
    }

    constexpr int128& operator+=(const int128& b) { return *this = *this + b; }
    constexpr int128& operator-=(const int128& b) { return *this = *this - b; }
    constexpr int128& operator*=(const int128& b) { return *this = *this * b; }
    constexpr int128& operator/=(const int128& b) { return *this = *this / b; }
    constexpr int128& operator%=(const int128& b) { return *this = *this % b; }
    constexpr int128& operator++() { return *this += 1; }
    constexpr int128& operator--() { return *this -= 1; }

  private:
    static constexpr std::uint64_t min_64 = std::uint64_t{1} << 63;

    static constexpr int128 halves(std::uint64_t high, std::uint64_t low) {
        int128 r;
        r.high_ = high;
        r.low_ = low;
        return r;
    }
    // The full product of two 64-bit halves, from their 32-bit quarters.
    static constexpr int128 product(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t a0 = a & 0xffffffffu;
        const std::uint64_t a1 = a >> 32;
        const std::uint64_t b0 = b & 0xffffffffu;
        const std::uint64_t b1 = b >> 32;
        const std::uint64_t p00 = a0 * b0;
        const std::uint64_t p01 = a0 * b1;
        const std::uint64_t p10 = a1 * b0;
        // Three terms below 2^32 cannot overflow 64 bits, and what exceeds 32 bits carries into
        // the high half. For a = b = 2^64 - 1 the terms are 2^32 - 2, 1 and 1, so middle is 2^32
        // and carries 1; the result is high 2^64 - 2, low 1.
        const std::uint64_t middle = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
        return halves(a1 * b1 + (p01 >> 32) + (p10 >> 32) + (middle >> 32),
                      (middle << 32) | (p00 & 0xffffffffu));
    }
    // Unsigned division of magnitudes, one quotient bit a step from the dividend's top bit.
    static constexpr int128 magnitude_divide(const int128& a, const int128& b, int128* remainder) {
        if (a.high_ == 0 && b.high_ == 0) {
            if (remainder != nullptr) {
                *remainder = halves(0, a.low_ % b.low_);
            }
            return halves(0, a.low_ / b.low_);
        }
        int128 q;
        int128 r;
        // Starting at the highest set bit skips steps that could only yield zeros. With a zero
        // dividend top is -1, so the loop does not run and both results stay zero.
        const int top =
            a.high_ != 0 ? 127 - std::countl_zero(a.high_) : 63 - std::countl_zero(a.low_);
        for (int bit = top; bit >= 0; --bit) {
            // Each step starts with r < b, so r doubled plus one bit stays below 2b and a single
            // subtraction restores the rule. As b is at most 2^127, the shift loses no bit.
            r = r << 1;
            r.low_ |= (bit >= 64 ? a.high_ >> (bit - 64) : a.low_ >> bit) & 1;
            if (!unsigned_less(r, b)) {
                r = r - b;
                if (bit >= 64) {
                    q.high_ |= std::uint64_t{1} << (bit - 64);
                } else {
                    q.low_ |= std::uint64_t{1} << bit;
                }
            }
        }
        if (remainder != nullptr) {
            *remainder = r;
        }
        return q;
    }
    // Magnitudes reach 2^127, whose top bit the signed operator<=> would take for a minus sign.
    static constexpr bool unsigned_less(const int128& a, const int128& b) {
        return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
    }

    constexpr bool negative() const { return high() < 0; }
    constexpr int128 magnitude() const { return negative() ? -*this : *this; }
    // The high half must be the sign extension of the low one. 2^63 does not fit: its high half is
    // 0 while its low half reads as negative.
    constexpr bool fits_64() const {
        return high_ == (static_cast<std::int64_t>(low_) < 0 ? ~std::uint64_t{0} : 0);
    }

    // Unsigned halves make wrapping well defined; the sign is the top bit of high_.
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

} // namespace kt739::engine
