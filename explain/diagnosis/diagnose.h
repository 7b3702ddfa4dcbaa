// From what a run recorded: the verdict, and for a failing map where and
// why it fails; warnings for a passing one.
#pragma once

#include <cstdint>

#include "explain/explain.h"
#include "explain/run/record.h"

namespace explain {

void diagnose(const Record& record, int32_t result, Report& report);

}  // namespace explain
