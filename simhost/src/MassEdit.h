// The host's side of mass edits (simhost/MassEdit.h) for the host's own sources.
#pragma once

namespace simhost {

// Forgets every mass edit and the scripted-user state of the progress window (the host's reset).
void ResetMassEdits();
// A misuse report for every mass edit started and never ended.
void ReportUnendedMassEdits();

} // namespace simhost
