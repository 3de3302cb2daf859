#pragma once

#include <memory>

#include "archive/basic/exception.h"
#include "archive/basic/thread.h"
#include "archive/nio/filter_input.h"
#include "archive/nio/pipe.h"

namespace nio {

// Runs a decoder T on a worker thread: T reads this filter's source and
// writes into the pipe, and the caller reads the pipe. A derived class builds
// the coder with (source, &fPipe, parameters). Order of use: construct, open,
// read, close (which raises the coder's failure), destroy. A derived class
// whose members the coder uses calls abandon() in its own destructor, so the
// worker has stopped before they go.
template <class T> class transform_input : public filter_input {
public:
	explicit transform_input(input* source)
	    : filter_input(source)
	{
	}

	~transform_input() override
	{
		if (!fFinished)
			_Abandon();
	}

	void open() override
	{
		if (fStarted)
			return;
		fStarted = true;
		fFinished = false;
		fPipe.open();
		fThread.start(fCoder.get());
	}

	void close() override
	{
		if (fFinished)
			return;
		fStarted = false;
		fFinished = true;
		fPipe.finish();
		fThread.wait();
		fThread.rethrow();
	}

	void abandon() override
	{
		if (!fFinished)
			_Abandon();
	}

	size_t raw_read(void* destination, size_t n) override
	{
		if (!fStarted || n == 0)
			return 0;
		try {
			const size_t count = fPipe.read(destination, n);
			fPosition += count;
			return count;
		} catch (const basic::cancel_exception&) {
			close();
			throw;
		}
	}

	int raw_get() override
	{
		if (!fStarted)
			return 0;
		try {
			const int byte = fPipe.get();
			++fPosition;
			return byte;
		} catch (const basic::cancel_exception&) {
			close();
			throw;
		}
	}

	void set_source(input* source) override { fCoder->set_source(source); }

	T* coder() const noexcept { return fCoder.get(); }

protected:
	pipe fPipe;
	std::unique_ptr<T> fCoder;

private:
	void _Abandon()
	{
		fStarted = false;
		fFinished = true;
		fPipe.abandon();
		fThread.wait();
	}

	basic::thread fThread;
	bool fStarted = false;
	bool fFinished = false;
};

} // namespace nio
