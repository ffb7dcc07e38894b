// Names each instance of a parameterised test after its case's Name.
#pragma once

#include <string>

#include <gtest/gtest.h>

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& testCase) const
    {
        return std::string(testCase.param.Name);
    }
};
