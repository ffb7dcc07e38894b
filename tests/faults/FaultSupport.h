// The small damaged archive that the fault tests run over, and the shared
// test helpers they use.
#pragma once

#include "EngineSupport.h"

namespace faults {

using ziptest::Bytes;
using ziptest::EngineProbe;
using ziptest::Event;
using ziptest::LoadBytes;
using ziptest::OutcomeOf;
using ziptest::RunResult;
using ziptest::SalvageWith;
using ziptest::StreamBytes;

// Kept entries (stored, bit 3, names long enough to need a heap block of
// their own) between candidates that are given up, with or without name.
Bytes SampleArchive();

} // namespace faults
