#pragma once
// The qualified C++ name of a type ("Brakkon::ObjectPoolManager"), known at compile time
// from the compiler's own function signature, for names shown to people (object names,
// log lines).

#include <string_view>

// At global scope on purpose: compilers leave out the namespaces that enclose the function
// itself when they print its template arguments.
template <class T>
std::string_view BrakkonTypeSignature() {
  return __PRETTY_FUNCTION__;
}

namespace Brakkon {

namespace detail {
/// Cuts the type out of a __PRETTY_FUNCTION__ text of the form "... [with T = X; ...]"
/// (GCC) or "... [T = X]" (Clang). Returns the whole text when the form is unknown.
std::string_view TypeFromSignature(std::string_view signature);
}  // namespace detail

template <class T>
std::string_view QualifiedTypeName() {
  return detail::TypeFromSignature(::BrakkonTypeSignature<T>());
}

}  // namespace Brakkon
