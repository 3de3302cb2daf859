#pragma once

// Tells whether code under test waited on a FIFO for a writer. Readers may open a FIFO without
// waiting, to find that it is no file, so an open alone proves nothing: the read runs on a thread
// of its own with no writer there, and one that has not come back long after any read that does
// not wait would have is let go by a writer's open and reported, rather than hanging the test.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

inline bool FifoReaderWaits(const std::string& fifo, const std::function<void()>& read)
{
	std::promise<void> finished;
	std::future<void> done = finished.get_future();
	std::thread reader([&] {
		read();
		finished.set_value();
	});
	const bool waited = done.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
	// A writer's open without blocking succeeds only while a reader holds the FIFO, and lets the
	// reader's open go on.
	while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
		const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (fd >= 0)
			close(fd);
	}
	reader.join();
	return waited;
}
