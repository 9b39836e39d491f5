#pragma once

// How tests print a Result: its value as gtest prints one, or the failure's reason.

#include "document/result.h"

#include <gtest/gtest.h>

#include <ostream>

template <class T> void PrintTo(const Result<T>& result, std::ostream* out)
{
    if (result)
        *out << testing::PrintToString(*result);
    else
        *out << "Failure{\"" << result.reason() << "\"}";
}
