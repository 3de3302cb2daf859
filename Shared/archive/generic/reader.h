#pragma once

#include <atomic>
#include <string>

#include "archive/basic/event.h"
#include "archive/basic/runnable.h"
#include "archive/basic/thread.h"
#include "archive/generic/directory.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/generic/mover.h"
#include "archive/generic/passphrase.h"
#include "archive/nio/buffered_input.h"

namespace generic {

// Produces the elements of an archive, one at a time, on a worker thread.
// The caller: start, then next / resume until next answers none, then finish.
// An element stays valid only until the caller resumes the reader.
class reader : public basic::runnable {
public:
	explicit reader(nio::input* archive);
	~reader() override;

	// The generic body: the end of the archive at once.
	void run() override;
	virtual void start();
	// Cancels, waits for the worker and raises its failure.
	virtual void finish();
	virtual element* next();
	virtual void resume();
	virtual void cancel();

	void use_passphrase(std::string passphrase) { fPassphrase = std::move(passphrase); }
	const std::string& passphrase() const noexcept { return fPassphrase; }

protected:
	// Worker side: wait until the caller is done with the current element;
	// throws "cancelled reader" after cancel.
	void wait_to_proceed();
	void produce(element* current);
	// Worker side, after a failure: once the caller is done with an element
	// still in its hands, produce none.
	void produce_failure() noexcept;
	// Cancels a running worker and waits for it; for destructors.
	void stop() noexcept;

	std::string fPassphrase;
	nio::input* fArchive;
	uint64_t fStartPosition;
	nio::buffered_input fBuffer;
	bool fSequential = false;
	basic::thread fWorker;
	basic::event fProceed;
	basic::event fReady;
	std::atomic<bool> fCancelled {false};
	generic::file fFileElement;
	generic::directory fDirectoryElement;
	generic::fork fForkElement;
	generic::mover fMoverElement;
	generic::passphrase fPassphraseElement;
	element* fCurrent = nullptr;

private:
	// Worker side: an element was produced and the caller has not resumed yet.
	bool fHandedOut = false;
	// The caller has seen the end: later calls of next() answer none at once.
	bool fEndSeen = false;
};

} // namespace generic
