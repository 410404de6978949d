// The host layer on several threads at once: each thread draws from its own
// engine, allocates from its own pool, writes whole lines to the console, and
// reads shared vectors and loss tables that were built once; reports made
// once are made once for all threads. These tests are also built alone and
// run under ThreadSanitizer.
#include "support/CountingEngine.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/ConsoleBuffer.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/support/ObjectPool.hh"
#include "zqxrays/binding/support/ReportOnce.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {
constexpr int kThreads = 6;

// Runs body(i) on kThreads threads, started together once all exist, and
// waits for them.
void OnThreads(const std::function<void(int)>& body) {
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      --waiting;
      while (waiting.load() > 0) {
        std::this_thread::yield();
      }
      body(i);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
}

std::vector<double> Draws(CLHEP::HepRandomEngine& engine, int n) {
  std::vector<double> numbers;
  for (int i = 0; i < n; ++i) {
    numbers.push_back(engine.flat());
  }
  return numbers;
}
} // namespace

TEST(ThreadSafetyTest, EachThreadDrawsFromItsEngineWhileTheOthersKeepTheStaticOne) {
  CountingEngine counter;
  ScopedEngine staticEngine(counter);
  std::vector<std::vector<double>> drawn(kThreads);
  OnThreads([&](int i) {
    if (i == 0) {
      // This thread sets nothing: CLHEP's static engine, counted.
      for (int n = 0; n < 100; ++n) {
        drawn[0].push_back(ZqFlatRandom());
      }
      return;
    }
    CLHEP::MTwistEngine engine(i);
    EXPECT_EQ(ZqSetThreadEngine(&engine), nullptr);
    EXPECT_EQ(&ZqThreadEngine(), &engine);
    for (int n = 0; n < 100; ++n) {
      drawn[static_cast<std::size_t>(i)].push_back(ZqFlatRandom());
    }
    EXPECT_EQ(ZqSetThreadEngine(nullptr), &engine);
  });
  EXPECT_EQ(counter.Draws(), 100);
  EXPECT_EQ(&ZqThreadEngine(), &counter);
  for (int i = 1; i < kThreads; ++i) {
    CLHEP::MTwistEngine reference(i);
    EXPECT_EQ(drawn[static_cast<std::size_t>(i)], Draws(reference, 100)) << "thread " << i;
  }
}

TEST(ThreadSafetyTest, PoolNodesReleasedOnAnotherThreadServeItAndThoseOfEndedThreadsTheNext) {
#ifdef ZQ_SANITIZE
  GTEST_SKIP() << "the sanitizer build allocates every object on its own";
#endif
  using Pool = ZqObjectPool<48, 8>;
  constexpr int kNodes = 3000; // more than one block
  std::vector<void*> nodes;
  std::thread([&] {
    for (int i = 0; i < kNodes; ++i) {
      nodes.push_back(Pool::Allocate());
    }
  }).join();
  const std::set<void*> made(nodes.begin(), nodes.end());
  ASSERT_EQ(made.size(), nodes.size());
  // Released here, they serve this thread's next requests.
  for (void* node : nodes) {
    Pool::Release(node);
  }
  for (int i = 0; i < kNodes; ++i) {
    EXPECT_EQ(made.count(Pool::Allocate()), 1u);
  }
  // A thread's free nodes outlive it and serve the next thread that needs some.
  std::thread([&] {
    for (void* node : nodes) {
      Pool::Release(node);
    }
  }).join();
  std::set<void*> reused;
  OnThreads([&](int i) {
    if (i == 0) {
      std::vector<void*> mine;
      for (int n = 0; n < kNodes; ++n) {
        mine.push_back(Pool::Allocate());
      }
      for (void* node : mine) {
        static_cast<unsigned char*>(node)[0] = 1; // the memory is this thread's to write
      }
      reused.insert(mine.begin(), mine.end());
    }
  });
  EXPECT_EQ(reused, made);
}

TEST(ThreadSafetyTest, ConsoleLinesOfManyThreadsArriveWhole) {
  std::stringbuf target;
  std::streambuf* previous = ZqConsoleBuffer::SetTarget(ZqConsoleBuffer::Console::Out, &target);
  constexpr int kLines = 200;
  const auto line = [](int thread, int n) {
    return "thread " + std::to_string(thread) + " line " + std::to_string(n) + " " +
           std::string(static_cast<std::size_t>(20 + n % 50), static_cast<char>('a' + thread));
  };
  OnThreads([&](int i) {
    for (int n = 0; n < kLines; ++n) {
      // In pieces, each a separate write to the stream.
      const std::string text = line(i, n);
      Zqcout << text.substr(0, 7) << text.substr(7, 10) << text.substr(17) << std::endl;
    }
    Zqcout << "unfinished " << i; // handed over when the thread ends
  });
  ZqConsoleBuffer::SetTarget(ZqConsoleBuffer::Console::Out, previous);
  std::multiset<std::string> expected;
  for (int i = 0; i < kThreads; ++i) {
    for (int n = 0; n < kLines; ++n) {
      expected.insert(line(i, n));
    }
  }
  std::multiset<std::string> got;
  std::set<std::string> unfinished;
  std::istringstream lines(target.str());
  for (std::string text; std::getline(lines, text);) {
    // An unfinished text has no newline: the next text follows it at once.
    while (text.rfind("unfinished ", 0) == 0) {
      unfinished.insert(text.substr(0, 12));
      text = text.substr(12);
    }
    if (!text.empty()) {
      got.insert(text);
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(unfinished.size(), static_cast<std::size_t>(kThreads));
}

TEST(ThreadSafetyTest, ReportsMadeOnceAreMadeOnceByAllCopiesOnAllThreads) {
  const ZqReportOnce master;
  std::vector<int> firsts(kThreads, 0);
  std::vector<int> keyed(kThreads, 0);
  OnThreads([&](int t) {
    ZqReportOnce copy = master;
    for (int n = 0; n < 1000; ++n) {
      firsts[static_cast<std::size_t>(t)] += copy.First() ? 1 : 0;
      keyed[static_cast<std::size_t>(t)] += copy.First("key " + std::to_string(n % 100)) ? 1 : 0;
    }
  });
  EXPECT_EQ(std::accumulate(firsts.begin(), firsts.end(), 0), 1);
  EXPECT_EQ(std::accumulate(keyed.begin(), keyed.end(), 0), 100);
  EXPECT_TRUE(master.Reported());
  EXPECT_FALSE(ZqReportOnce().Reported()); // a new record is a record of its own
}

// Lookups keep nothing in the vector: threads that look up one vector at once
// (its inverse index built by the first of them) get what one thread gets,
// and the out-of-range warning comes once.
TEST(ThreadSafetyTest, SharedVectorsAnswerEveryThreadAsOneAndWarnOnce) {
  ZqPhysicsOrderedFreeVector spectrum;
  constexpr int kPoints = 500;
  double sum = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    spectrum.InsertValues(1.0 + 0.01 * i, sum);
    sum += 1.0 + 0.5 * std::sin(0.1 * i);
  }
  const ZqPhysicsOrderedFreeVector reference = spectrum; // with an index of its own
  RecordingExceptionHandler reports;
  std::vector<int> mismatches(kThreads, 0);
  OnThreads([&](int t) {
    for (int n = 0; n < 2000; ++n) {
      const double x = 0.9 + 5.2 * ((n * 7919 + t * 104729) % 10007) / 10007.0;
      const double y = sum * ((n * 6007 + t * 3001) % 9973) / 9973.0;
      if (spectrum.Value(x) != reference.Value(x) ||
          spectrum.GetEnergy(y) != reference.GetEnergy(y)) {
        ++mismatches[static_cast<std::size_t>(t)];
      }
    }
  });
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
  // Both vectors looked up outside their range; each reports once.
  EXPECT_EQ(reports.Count("phys001"), 2);
}

TEST(ThreadSafetyTest, LossTablesAreBuiltOnceForAllThreads) {
  // A material no other test uses, so that its table does not exist yet.
  const ZqMaterial* gas = ZqMaterial::BuildElementary("ThreadSafetyArgon", "Ar",
                                                      1.66e-3 * CLHEP::g / CLHEP::cm3, kStateGas);
  const ZqMaterialCutsCouple* couple =
      ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(gas);
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const std::size_t before = manager->GetNumberOfTables();
  std::vector<std::vector<double>> ranges(kThreads);
  OnThreads([&](int t) {
    for (double energy = 1.0; energy < 1e4; energy *= 1.5) {
      ranges[static_cast<std::size_t>(t)].push_back(
          manager->GetRange(ZqMuonMinus::Definition(), energy, couple));
    }
  });
  EXPECT_EQ(manager->GetNumberOfTables(), before + 1);
  for (int t = 1; t < kThreads; ++t) {
    EXPECT_EQ(ranges[static_cast<std::size_t>(t)], ranges[0]);
  }
}

TEST(ThreadSafetyTest, AnIonAskedForOnManyThreadsIsOneType) {
  std::vector<const ZqParticleDefinition*> ions(kThreads);
  OnThreads([&](int t) { ions[static_cast<std::size_t>(t)] = ZqIonTable::GetIon(26, 56); });
  ASSERT_NE(ions[0], nullptr);
  EXPECT_EQ(std::set<const ZqParticleDefinition*>(ions.begin(), ions.end()).size(), 1u);
}
