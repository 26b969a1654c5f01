// A FIFO named like a picture, for tests that the program never waits on one. When code under
// test does block on it, the FIFO's other end is opened and closed after a few seconds, so that
// the blocked open() or read() returns and the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class TTestFifo {
public:
    explicit TTestFifo(std::string Path) : path_(std::move(Path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    }
    ~TTestFifo() {
        if (made_)
            ::unlink(path_.c_str());
    }
    TTestFifo(const TTestFifo&) = delete;
    TTestFifo& operator=(const TTestFifo&) = delete;

    bool Made() const { return made_; }
    const std::string& Path() const { return path_; }

    // While it lives, a reader blocked on the FIFO for longer than Patience is released (its
    // open() returns, its reads see the end). Released() tells whether that was needed.
    class TReleaser {
    public:
        TReleaser(const TTestFifo& Fifo, std::chrono::milliseconds Patience)
            : thread_([this, path = Fifo.Path(), Patience] {
                  const auto deadline = std::chrono::steady_clock::now() + Patience;
                  while (!stop_ && std::chrono::steady_clock::now() < deadline)
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  // Without a reader the open fails (ENXIO): keep trying until stopped.
                  while (!stop_) {
                      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                      if (writer >= 0) {
                          ::close(writer);
                          released_ = true;
                      }
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  }
              }) {}
        ~TReleaser() {
            stop_ = true;
            thread_.join();
        }
        TReleaser(const TReleaser&) = delete;
        TReleaser& operator=(const TReleaser&) = delete;

        bool Released() const { return released_; }

    private:
        std::atomic<bool> stop_{false};
        std::atomic<bool> released_{false};
        std::thread thread_;
    };

private:
    std::string path_;
    bool made_ = false;
};
