#pragma once

#include <QString>

#include <algorithm>
#include <vector>

// The first entry of a built-in table whose name equals name exactly, else nullptr.
template <typename T> const T* findByName(const std::vector<T>& table, const QString& name)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const T& t) { return t.name == name; });
    return it == table.end() ? nullptr : &*it;
}
