#pragma once

#include <memory>

#include "archive/basic/exception.h"
#include "archive/basic/thread.h"
#include "archive/nio/filter_output.h"
#include "archive/nio/pipe.h"

namespace nio {

// Runs an encoder T on a worker thread: the caller writes into the pipe, and
// T reads the pipe and writes to this filter's target. A derived class builds
// the coder with (&fPipe, target, parameters). close() ends the data, waits
// for the coder and raises its failure. A derived class whose members the
// coder uses calls abandon() in its own destructor.
template <class T> class transform_output : public filter_output {
public:
	explicit transform_output(output* target)
	    : filter_output(target)
	{
	}

	~transform_output() override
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

	void write(const void* bytes, size_t n) override
	{
		if (!fStarted || n == 0)
			return;
		try {
			fPipe.write(bytes, n);
			fPosition += n;
		} catch (const basic::cancel_exception&) {
			close();
			throw;
		}
	}

	void put(uint8_t byte) override
	{
		if (!fStarted)
			return;
		try {
			fPipe.put(byte);
			++fPosition;
		} catch (const basic::cancel_exception&) {
			close();
			throw;
		}
	}

	void set_target(output* target) override { fCoder->set_target(target); }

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
