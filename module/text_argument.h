#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>

// A str argument as UTF-8. The engine would cut its text at a NUL character, so an argument holding one
// raises ValueError naming the argument.
template <const char* Name> struct TextArgument {
    std::string utf8;
};

// Names of the module's text arguments.
namespace argument {
inline constexpr char label[] = "label";
inline constexpr char keys[] = "keys";
inline constexpr char path[] = "path";
inline constexpr char smiles[] = "smiles";
inline constexpr char json[] = "json";
inline constexpr char style[] = "style";
} // namespace argument

namespace pybind11::detail {

template <const char* Name> struct type_caster<TextArgument<Name>> {
    PYBIND11_TYPE_CASTER(TextArgument<Name>, const_name("str"));

    bool load(handle source, bool convert)
    {
        make_caster<std::string> text;
        if (!text.load(source, convert))
            return false;
        value.utf8 = cast_op<std::string&&>(std::move(text));
        if (value.utf8.find('\0') != std::string::npos)
            throw value_error(std::string("embedded null character in ") + Name);
        return true;
    }
};

} // namespace pybind11::detail
