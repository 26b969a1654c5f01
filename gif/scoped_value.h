// TScopedValue: a variable holds a value for the length of a scope and gets its earlier value
// back when the scope ends, also when an error leaves it, so that no exit path can forget to.
#pragma once

#include <utility>

template <typename T> class TScopedValue {
public:
    TScopedValue(T& Variable, T Value)
        : variable_(Variable), saved_(std::exchange(Variable, std::move(Value))) {}
    ~TScopedValue() { variable_ = std::move(saved_); }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& variable_;
    T saved_;
};
