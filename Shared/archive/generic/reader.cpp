#include "archive/generic/reader.h"

#include "archive/basic/exception.h"

namespace generic {

namespace {

// Archive reading passes through one buffer of this size.
constexpr size_t kArchiveBuffer = 65536;

} // namespace

reader::reader(nio::input* archive)
    : fArchive(archive)
    , fStartPosition(archive->tell())
    , fBuffer(archive, kArchiveBuffer)
{
	fBuffer.open();
	fReady.reset();
	fProceed.signal();
}

reader::~reader()
{
	stop();
}

void reader::stop() noexcept
{
	fCancelled = true;
	fProceed.signal();
	fWorker.wait();
}

void reader::run()
{
	produce(nullptr);
}

void reader::start()
{
	fWorker.start(this);
}

void reader::finish()
{
	fCancelled = true;
	fProceed.signal();
	fWorker.wait();
	fWorker.rethrow();
}

element* reader::next()
{
	if (fEndSeen)
		return nullptr;
	fReady.wait();
	if (!fCurrent)
		fEndSeen = true;
	return fCurrent;
}

void reader::resume()
{
	fProceed.signal();
}

void reader::cancel()
{
	fCancelled = true;
}

void reader::wait_to_proceed()
{
	fProceed.wait();
	fHandedOut = false;
	if (fCancelled)
		throw basic::cancel_exception("cancelled reader");
}

void reader::produce(element* current)
{
	fCurrent = current;
	fHandedOut = current != nullptr;
	fReady.signal();
}

void reader::produce_failure() noexcept
{
	// Producing none at once would replace an element the caller has not yet taken.
	if (fHandedOut)
		fProceed.wait();
	produce(nullptr);
}

} // namespace generic
