// Basic types and enumerations shared by the host layer and the processes.
#pragma once

#include <string>

using ZqString = std::string;

// Category of a process; the numeric values are part of the host's interface.
enum ZqProcessType {
  fNotDefined = 0,
  fTransportation = 1,
  fElectromagnetic = 2,
  fOptical = 3,
  fHadronic = 4,
  fPhotolepton_hadron = 5,
  fDecay = 6,
  fGeneral = 7,
  fParameterisation = 8,
  fUserDefined = 9
};

// How the host invokes a process's post-step (or at-rest) DoIt.
enum ZqForceCondition {
  InActivated = 0,
  Forced = 1,    // DoIt after every step
  NotForced = 2, // DoIt only when this process limits the step
  Conditionally = 3,
  ExclusivelyForced = 4,
  StronglyForced = 5 // DoIt after every step, the proposed length still competing
};

enum ZqGPILSelection { CandidateForSelection = 0, NotCandidateForSelection = 1 };

enum ZqTrackStatus {
  fAlive = 0,
  fStopButAlive = 1,
  fStopAndKill = 2,
  fKillTrackAndSecondaries = 3,
  fSuspend = 4,
  fPostponeToNextEvent = 5
};

enum ZqStepStatus {
  fWorldBoundary = 0,
  fGeomBoundary = 1,
  fAtRestDoItProc = 2,
  fAlongStepDoItProc = 3,
  fPostStepDoItProc = 4,
  fUserDefinedLimit = 5,
  fExclusivelyForcedProc = 6,
  fUndefined = 7
};

enum ZqExceptionSeverity {
  FatalException = 0,
  FatalErrorInArgument = 1,
  RunMustBeAborted = 2,
  EventMustBeAborted = 3,
  JustWarning = 4
};

// Material states; the processes compare the numbers 1 and 2.
enum ZqState { kStateUndefined = 0, kStateSolid = 1, kStateLiquid = 2, kStateGas = 3 };
