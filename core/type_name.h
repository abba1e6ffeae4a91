#pragma once
// The qualified C++ name of a type ("Brakkon::ObjectPoolManager"), known at compile time
// from the compiler's own function signature, for names shown to people (object names,
// log lines).

#include <string_view>

// Outside namespace Brakkon on purpose: compilers leave out the namespaces that enclose the
// function itself when they print its template arguments.
namespace brakkon_type_name_detail {
template <class T>
std::string_view Signature() {
  return __PRETTY_FUNCTION__;
}
}  // namespace brakkon_type_name_detail

namespace Brakkon {

namespace detail {
/// Cuts the type out of a __PRETTY_FUNCTION__ text of the form "... [with T = X; ...]"
/// (GCC) or "... [T = X]" (Clang). Returns the whole text when the form is unknown.
std::string_view TypeFromSignature(std::string_view signature);
}  // namespace detail

template <class T>
std::string_view QualifiedTypeName() {
  return detail::TypeFromSignature(brakkon_type_name_detail::Signature<T>());
}

}  // namespace Brakkon
