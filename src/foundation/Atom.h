#pragma once

#include <atomic>

namespace ormo
{
/** A value that one thread writes and others read; every access is atomic.
    Copying reads the source once, so arrays of atoms can be sized up front. */
template <typename T>
class Atom
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "an Atom must never take a lock");

    Atom (T initial = T()) noexcept : _value (initial) {}
    Atom (const Atom& other) noexcept : _value (other.get()) {}
    Atom& operator= (const Atom& other) noexcept
    {
        set (other.get());
        return *this;
    }

    // One writer, readers that only need to see a whole, published value: acquire and
    // release are enough, and a store then costs no full fence on the audio thread.
    T get() const noexcept { return _value.load (std::memory_order_acquire); }
    void set (T v) noexcept { _value.store (v, std::memory_order_release); }

    /** Adds and returns the former value (integral types only). */
    T fetch_add (T delta) noexcept { return _value.fetch_add (delta); }

private:
    std::atomic<T> _value;
};
} // namespace ormo
