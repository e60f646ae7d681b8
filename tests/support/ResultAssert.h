#pragma once

#include "base/Result.h"

#include <gtest/gtest.h>

// A Result as a test's condition: a failure shows its reason.
//   ASSERT_TRUE(succeeded(rs.ExecuteSql(insert)));
template <typename T>::testing::AssertionResult succeeded(const Result<T>& result)
{
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.error().toStdString();
}
