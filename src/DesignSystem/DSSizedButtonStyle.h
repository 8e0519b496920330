#pragma once

#include "DesignSystem/DSButtonStyle.h"

// What the three button styles have in common: a size of their own enumeration (sm, md, lg),
// whose position indexes the shared size table. Each style gets a distinct Size type.
template<class Derived> class DSSizedButtonStyle : public DSButtonStyle
{
public:
    enum class Size { sm, md, lg };

    explicit DSSizedButtonStyle(Size buttonSize)
        : size(buttonSize)
    { }

    Size size;

    std::unique_ptr<DSButtonStyle> clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived &>(*this));
    }

    const DSButtonMetrics &metrics() const override
    {
        return DSButtonMetrics::forIndex(static_cast<int>(size));
    }
};
