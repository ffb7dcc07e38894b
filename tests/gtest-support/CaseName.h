// Names each instance of a parameterised test after its case's Name, and
// prints the case as its Name in GoogleTest's messages.
#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

// A row of a table of test cases: a struct whose Name field is a C string.
template <class Case>
concept NamedCase = std::is_class_v<Case> && !std::is_const_v<Case> && !std::is_volatile_v<Case> &&
                    std::same_as<decltype(Case::Name), const char*>;

struct CaseName {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& Info) const
    {
        return std::string(Info.param.Name);
    }
};

// GoogleTest looks a PrintTo up only in the printed type's own namespace, and
// each table stands in an unnamed namespace of its own. Its printer of every
// type, taken over for rows, prints a row of any table wherever it stands.
namespace testing::internal {
template <NamedCase Case>
class UniversalPrinter<Case> {
public:
    static void Print(const Case& Row, std::ostream* Out) { *Out << Row.Name; }
};
} // namespace testing::internal
