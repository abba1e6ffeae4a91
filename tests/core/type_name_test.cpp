/*
 * Checks that QualifiedTypeName gives a type's name with its namespaces and template arguments,
 * and that TypeFromSignature cuts such a name out of a compiler's signature text.
 */
#include "core/type_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Brakkon::test {
struct Plain {};
template <class A, class B>
struct Pair {};
}  // namespace Brakkon::test

namespace {

using Brakkon::QualifiedTypeName;
using Brakkon::detail::TypeFromSignature;

TEST(TypeNameTest, QualifiedNames) {
  EXPECT_EQ(QualifiedTypeName<Brakkon::test::Plain>(), "Brakkon::test::Plain");
  EXPECT_EQ(QualifiedTypeName<int>(), "int");
  // The extra parentheses keep the macro from splitting its arguments at the template's comma.
  EXPECT_EQ((QualifiedTypeName<Brakkon::test::Pair<int, Brakkon::test::Plain>>()),
            "Brakkon::test::Pair<int, Brakkon::test::Plain>");
}

TEST(TypeNameTest, SignatureForms) {
  // Brackets inside the name must not end it: F<int[3]> stops at the semicolon, not at the inner
  // bracket.
  const std::map<std::string, std::string> cases = {
      {"f() [with T = A::B; std::string_view = x]", "A::B"},  // GCC
      {"f() [T = A::B]", "A::B"},                             // Clang
      {"f() [with T = M<int, std::array<int, 3> >]", "M<int, std::array<int, 3> >"},
      {"f() [with T = F<int[3]>; U = v]", "F<int[3]>"},
      {"no marker", "no marker"},
  };
  for (const auto& [signature, expected] : cases)
    EXPECT_EQ(TypeFromSignature(signature), expected) << signature;
}

}  // namespace
