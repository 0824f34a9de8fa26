// What a step gives: its value, or the one line that says why there is none. Every step of
// the analysis, from reading an entry to the last simulation, answers with a Result.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace antena {

struct Failure {
    // One line for the user; whoever shows it escapes it (it may quote a simulator's words).
    std::string message;
    // The simulator is not there at all: no run can work, so the whole run ends.
    bool simulatorMissing = false;
};

template <class T> class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const { return std::get<1>(state_); }
    const std::string& message() const { return failure().message; }

  private:
    std::variant<T, Failure> state_;
};

// A check: nothing, or why not.
template <> class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Failure& failure() const { return failure_; }
    const std::string& message() const { return failure_.message; }

  private:
    Failure failure_;
    bool ok_ = true;
};

} // namespace antena
