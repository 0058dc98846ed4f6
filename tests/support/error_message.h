// The message of the error a repair raises, for tests that expect one: a failure of the test,
// and an empty message, where none is raised.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class TError, class TRun>
std::string ErrorMessageOf(TRun&& Run) {
  try {
    Run();
  } catch (const TError& Error) {
    return Error.Message;
  }
  ADD_FAILURE() << "no error";
  return {};
}
