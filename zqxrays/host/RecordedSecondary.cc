/*
 * Looks up the creator's name, with a static string to refer to otherwise.
 */
#include "zqxrays/host/RecordedSecondary.hh"

#include "zqxrays/binding/process/VProcess.hh"

const ZqString& ZqRecordedSecondary::CreatorName() const {
  static const ZqString none;
  return creatorProcess != nullptr ? creatorProcess->GetProcessName() : none;
}
