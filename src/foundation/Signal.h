#pragma once

#include "foundation/MessageThread.h"
#include "foundation/Receiver.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <tuple>
#include <type_traits>

namespace ormo
{
/** A typed signal: an ordered list of slots, each owned by a Receiver, called
    synchronously in connection order. A connection lasts until its signal or
    its receiver is destroyed or unlinks itself from everything.

    Lives on the message thread and takes no lock. */
template <typename... Args>
class Signal : public Linkable
{
public:
    using Function = std::function<void (Args...)>;

    Signal() : Signal (juce::String ("w/o debug name")) {}

    explicit Signal (const juce::String& debug_name) : _debug_name (debug_name)
    {
        _on_unlink = [this] (Linkable* gone) { _remove_slots_of (gone); };

        // A float signal may be emitted asynchronously from another thread; its
        // weak-reference master is made here so that never happens off the message thread.
        if constexpr (is_float_signal)
            masterReference.getSharedPointer (this);
    }

    ~Signal() override
    {
        // A running emission further up the stack learns that its signal is gone.
        if (_destroyed_flag != nullptr)
            *_destroyed_flag = true;
        masterReference.clear();
        _slots.clear();
        _unlink_all();
    }

    /** Adds a slot for the receiver; connecting the same receiver again adds another one. */
    void connect (Receiver* receiver, const Function& fn)
    {
        jassert (receiver != nullptr && fn);
        _slots.add (Slot { _next_connection++, receiver, std::make_shared<Function> (fn) });
        receiver->link_with (this);
    }

    /** Member-function form: calls method on obj with the emitted arguments. */
    template <typename T>
    void connect (T* obj, void (T::*method) (Args...))
    {
        static_assert (std::is_base_of_v<Receiver, T>, "only receivers can be connected");
        connect (obj, [obj, method] (Args... args) { (obj->*method) (std::forward<Args> (args)...); });
    }

    /** Calls the slots present when the emission starts, in connection order.
        A nested emission of the same signal is dropped. Returns true when a
        slot destroyed this signal; the signal is not touched again then. */
    bool emit (Args... args)
    {
        if (_emitting)
            return false;

        bool destroyed = false;
        _emitting = true;
        // The reset below takes the address away again; only a slot that destroyed the
        // signal leaves it behind, in memory nothing reads any more. GCC cannot see that.
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdangling-pointer")
        _destroyed_flag = &destroyed;
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE

        struct Reset
        {
            Signal* signal;
            bool& destroyed;
            ~Reset()
            {
                if (! destroyed)
                {
                    signal->_destroyed_flag = nullptr;
                    signal->_emitting = false;
                }
            }
        } reset { this, destroyed };

        // Snapshot of the connection numbers: slots added meanwhile are not
        // called, slots removed before their turn are skipped.
        constexpr int inline_capacity = 16;
        int inline_numbers[inline_capacity];
        std::unique_ptr<int[]> heap_numbers;
        const int count = _slots.size();
        int* numbers = inline_numbers;
        if (count > inline_capacity)
        {
            heap_numbers.reset (new int[(size_t) count]);
            numbers = heap_numbers.get();
        }
        for (int i = 0; i < count; ++i)
            numbers[i] = _slots.getReference (i).number;

        for (int i = 0; i < count; ++i)
        {
            std::shared_ptr<Function> fn;
            for (auto& slot : _slots)
            {
                if (slot.number == numbers[i])
                {
                    // Keeps the function alive while its slot may be removed by its own call.
                    fn = slot.fn;
                    break;
                }
            }
            if (fn == nullptr)
                continue;

            (*fn) (args...);

            if (destroyed)
                return true;
        }
        return false;
    }

    /** Float signals only: connects a wrapper that runs fn on the message thread,
        and only while the receiver still exists. */
    template <typename F>
    void connect_async (Receiver* receiver, F fn)
    {
        static_assert (is_float_signal, "connect_async exists on float signals only");
        juce::WeakReference<Receiver> weak (receiver);
        Function wrapped (std::move (fn));
        connect (receiver, [weak, wrapped] (float value) {
            if (MessageThread::check())
            {
                if (weak.get() != nullptr)
                    wrapped (value);
                return;
            }
            juce::MessageManager::callAsync ([weak, wrapped, value] {
                if (weak.get() != nullptr)
                    wrapped (value);
            });
        });
    }

    template <typename T>
    void connect_async (T* obj, void (T::*method) (float))
    {
        static_assert (is_float_signal, "connect_async exists on float signals only");
        connect_async (obj, [obj, method] (float value) { (obj->*method) (value); });
    }

    /** Float signals only: emits now on the message thread, else posts the
        emission there, where it runs only if this signal still exists. */
    void emit_async (float value)
    {
        static_assert (is_float_signal, "emit_async exists on float signals only");
        if (MessageThread::check())
        {
            emit (value);
            return;
        }
        juce::WeakReference<Signal> weak (this);
        juce::MessageManager::callAsync ([weak, value] {
            if (auto* signal = weak.get())
                signal->emit (value);
        });
    }

    const juce::String& get_debug_name() const noexcept { return _debug_name; }
    void set_debug_name (const juce::String& name) { _debug_name = name; }

    int num_slots() const noexcept { return _slots.size(); }
    bool is_emitting() const noexcept { return _emitting; }

private:
    static constexpr bool is_float_signal = std::is_same_v<std::tuple<Args...>, std::tuple<float>>;

    struct Slot
    {
        int number;
        Linkable* receiver;
        std::shared_ptr<Function> fn;
    };

    void _remove_slots_of (Linkable* gone)
    {
        for (int i = _slots.size(); --i >= 0;)
            if (_slots.getReference (i).receiver == gone)
                _slots.remove (i);
    }

    juce::String _debug_name;
    juce::Array<Slot> _slots;
    bool _emitting = false;
    int _next_connection = 0;
    bool* _destroyed_flag = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Signal)
};
} // namespace ormo
