#include "archive/zip/writer_interface.h"

#include "archive/zip/writer.h"

namespace zip {

writer_interface::writer_interface(nio::output* archive)
    : generic::writer_pimpl(archive)
    , fWriter(std::make_unique<zip::writer>(archive))
{
}

writer_interface::~writer_interface() = default;

void writer_interface::put(const generic::element& e)
{
	fWriter->put(e);
}

void writer_interface::start()
{
	fWriter->start();
}

void writer_interface::finish()
{
	fWriter->finish();
}

generic::element* writer_interface::step()
{
	return fWriter->step();
}

void writer_interface::proceed_and_wait()
{
	fWriter->proceed_and_wait();
}

void writer_interface::proceed()
{
	fWriter->proceed();
}

void writer_interface::wait_done()
{
	fWriter->wait_done();
}

void writer_interface::cancel()
{
	fWriter->cancel();
}

generic::writer_settings& writer_interface::target_settings()
{
	return fWriter->target_settings();
}

} // namespace zip
