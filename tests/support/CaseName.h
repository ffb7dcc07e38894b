// Names each instance of a parameterised test after its case's Name, and
// prints the case as its Name in GoogleTest's messages.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

// A row of a table of test cases: a struct with a printable Name field.
template <class Case>
concept NamedCase = requires(const Case& Row, std::ostream& Out) { Out << Row.Name; };

struct CaseName {
    template <NamedCase Case>
    std::string operator()(const testing::TestParamInfo<Case>& Info) const
    {
        return std::string(Info.param.Name);
    }
};

// GoogleTest looks PrintTo up in the namespace of the printed type, and the
// case tables stand in unnamed namespaces: at the top, in ziptest and in
// faults. Being constrained, this PrintTo wins over GoogleTest's own.
namespace {
template <NamedCase Case>
void PrintTo(const Case& Row, std::ostream* Out)
{
    *Out << Row.Name;
}
} // namespace

namespace ziptest {
namespace {
using ::PrintTo;
} // namespace
} // namespace ziptest

namespace faults {
namespace {
using ::PrintTo;
} // namespace
} // namespace faults
