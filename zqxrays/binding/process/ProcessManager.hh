// The processes attached to one particle type, in registration order. The
// manager does not own them.
#pragma once

#include <vector>

class ZqParticleDefinition;
class ZqVProcess;

class ZqProcessManager {
public:
  explicit ZqProcessManager(const ZqParticleDefinition* particle) : fParticle(particle) {}

  const ZqParticleDefinition* GetParticleType() const { return fParticle; }
  void AddProcess(ZqVProcess* process) { fProcesses.push_back(process); }
  const std::vector<ZqVProcess*>& GetProcessList() const { return fProcesses; }

private:
  const ZqParticleDefinition* fParticle;
  std::vector<ZqVProcess*> fProcesses;
};
