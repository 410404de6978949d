// Work shared out among threads, for the table builds of set-up: work(i) for
// every i from 0 to count - 1, the indices taken in turn by up to `threads`
// threads (0: one per CPU the process may use, ZqUsableCpus; never more
// than there are indices), each work(i)
// reading shared inputs and writing its own slot only. done() is called once
// per finished index, on the calling thread (so that it may report progress
// to a host that is not thread-safe). An exception thrown by a work(i), or by
// done(), stops the others from taking further indices and is thrown here once
// every thread has stopped. With one thread (or none could be started) the
// indices run in order on the calling thread, each followed by done().
#pragma once

#include <functional>

class ZqParallelFor {
public:
  static void Run(int count, int threads, const std::function<void(int)>& work,
                  const std::function<void()>& done);
};
