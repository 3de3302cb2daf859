#include "archive/generic/writer.h"

#include "archive/basic/exception.h"
#include "archive/nio/input.h"

namespace generic {

namespace {

// Archive writing passes through one buffer of this size.
constexpr size_t kWriterBuffer = 65536;

} // namespace

writer::writer(nio::output* archive)
    : fArchive(archive)
    , fStartPosition(archive->tell())
    , fBuffer(archive, kWriterBuffer)
{
	fBuffer.open();
}

writer::~writer()
{
	stop();
}

void writer::stop() noexcept
{
	if (!fWorker.running())
		return;
	fCancelled = true;
	// The worker may be copying a stream the caller no longer feeds.
	if (fPublished && !fEnded)
		if (const fork* f = fPublished->as_fork(); f && f->stream())
			f->stream()->abandon();
	fProceed.signal();
	fWorker.wait();
}

void writer::run()
{
	publish(nullptr);
}

void writer::put(const element& e)
{
	if (e.as_directory() || e.as_file()) {
		fItems.push_back(*e.as_item());
	} else if (const fork* f = e.as_fork()) {
		fForks.try_emplace(fork_key(f->name(), f->index()), *f);
	}
}

void writer::start()
{
	fProceed.reset();
	fDone.reset();
	fEnded = false;
	fWorker.start(this);
}

void writer::finish()
{
	fProceed.signal();
	fWorker.wait();
	fWorker.rethrow();
}

element* writer::step()
{
	proceed_and_wait();
	return fPublished;
}

void writer::proceed_and_wait()
{
	if (fEnded)
		return;
	fProceed.signal();
	fDone.wait();
}

void writer::proceed()
{
	fProceed.signal();
}

void writer::wait_done()
{
	if (fEnded)
		return;
	fDone.wait();
}

void writer::cancel()
{
	fCancelled = true;
}

void writer::yield()
{
	fDone.signal();
	fProceed.wait();
	if (fCancelled)
		throw basic::cancel_exception("cancelled writer");
}

void writer::publish(element* published)
{
	fPublished = published;
	if (!published)
		fEnded = true;
	yield();
}

void writer::publish_failure() noexcept
{
	fPublished = nullptr;
	fEnded = true;
	fDone.signal();
	// A cancelled worker has already been let go.
	if (!fCancelled)
		fProceed.wait();
}

} // namespace generic
