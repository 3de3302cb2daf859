#pragma once

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/basic/event.h"
#include "archive/basic/runnable.h"
#include "archive/basic/thread.h"
#include "archive/generic/fork.h"
#include "archive/generic/item.h"
#include "archive/generic/writer_settings.h"
#include "archive/nio/buffered_output.h"

namespace generic {

// Writes an archive on a worker thread from the items and forks put into it.
// Per file the caller puts the item and its fork, then step (the worker shows
// the fork whose data it needs), attaches a data stream to it, proceed, feeds
// and ends the stream, wait_done. A final step ends the archive; then finish.
class writer : public basic::runnable {
public:
	explicit writer(nio::output* archive);
	~writer() override;

	// The generic body publishes none and yields once.
	void run() override;
	virtual void put(const element& e);
	virtual void start();
	// Lets the worker go on, waits for it and raises its failure.
	virtual void finish();
	virtual element* step();
	virtual void proceed_and_wait();
	virtual void proceed();
	virtual void wait_done();
	virtual void cancel();

	// Where the settings of this writer go (a face forwards them to its inner writer).
	virtual writer_settings& target_settings() { return fSettings; }

protected:
	using fork_key = std::pair<std::string, int32_t>;

	// Worker side: hand over to the caller and wait to go on; throws
	// "cancelled writer" after cancel.
	void yield();
	void publish(element* published);
	// Worker side, after a failure: publish none, wake the caller, wait for it.
	void publish_failure() noexcept;
	// Cancels a running worker, abandons the data stream it may be reading, waits.
	void stop() noexcept;

	writer_settings fSettings;
	nio::output* fArchive;
	uint64_t fStartPosition;
	nio::buffered_output fBuffer;
	basic::thread fWorker;
	basic::event fProceed;
	basic::event fDone;
	std::atomic<bool> fCancelled {false};
	std::vector<item> fItems;
	std::map<fork_key, fork> fForks;
	element* fPublished = nullptr;

private:
	// Set by the worker when it has published its last element.
	std::atomic<bool> fEnded {false};
};

} // namespace generic
