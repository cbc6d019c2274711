#pragma once

namespace zel::components
{
/** Mixin of the bool controls: a copy of the control's value that can be refreshed from it. */
template <typename T>
class ValueHolder
{
public:
    virtual ~ValueHolder() = default;

    /** Copies the owning control's current value into `value`. */
    virtual void refresh() = 0;

    T value {};
};
} // namespace zel::components
