// EXPECT_RUNTIME_ERROR: the statement raises platform::RuntimeError with the given number.
#pragma once
#include <gtest/gtest.h>

#include "platform/errors.h"

// Expects the statement to raise RuntimeError with the given number.
#define EXPECT_RUNTIME_ERROR(statement, number)                                              \
    do {                                                                                     \
        try {                                                                                \
            statement;                                                                       \
            ADD_FAILURE() << #statement << " raised nothing, expected error " << (number);   \
        } catch (const platform::RuntimeError& e) {                                          \
            EXPECT_EQ(e.Number(), (number)) << #statement << ": " << e.what();               \
        }                                                                                    \
    } while (0)
