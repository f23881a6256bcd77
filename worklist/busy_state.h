#pragma once

#include <cstdint>

namespace tolvane::worklist {

// What the program is doing, one step at a time. While a step runs the window
// lets its events run now and then, so that it keeps painting and can be
// closed; input that would start another step waits or is ignored. The
// window decides that from this state, in one place.
enum class Step : std::uint8_t { Idle, TakingIn, Sorting, Refreshing, Applying, Undoing };

class BusyState {
public:
    Step step() const { return m_step; }
    bool idle() const { return m_step == Step::Idle; }

    // Marks a step for its lifetime; the one before comes back when it ends
    // (an intake's closing refresh runs inside the intake).
    class Scope {
    public:
        Scope(BusyState& state, Step step) : m_state(state), m_before(state.m_step) { state.m_step = step; }
        ~Scope() { m_state.m_step = m_before; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        BusyState& m_state;
        Step m_before;
    };

private:
    Step m_step = Step::Idle;
};

}  // namespace tolvane::worklist
