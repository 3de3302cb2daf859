#pragma once

// Tells whether code under test opened a FIFO for reading. A writer's open without blocking
// succeeds only while a reader holds the FIFO open; it also lets that reader's open go on, so a
// reader that should never have opened it fails the test instead of hanging it.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

class FifoOpenWatch {
public:
	explicit FifoOpenWatch(std::string path)
	    : fPath(std::move(path))
	    , fThread([this] { _Run(); })
	{
	}
	~FifoOpenWatch() { Stop(); }
	FifoOpenWatch(const FifoOpenWatch&) = delete;
	FifoOpenWatch& operator=(const FifoOpenWatch&) = delete;

	// Ends the watch; whether a reader opened the FIFO while it ran.
	bool Stop()
	{
		fDone = true;
		if (fThread.joinable())
			fThread.join();
		return fOpened.load();
	}

private:
	void _Run()
	{
		while (!fDone.load()) {
			const int fd = open(fPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
			if (fd >= 0) {
				fOpened = true;
				close(fd);
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
	}

	std::string fPath;
	std::atomic<bool> fDone {false};
	std::atomic<bool> fOpened {false};
	std::thread fThread;
};
