#include "archive/zip/reader_interface.h"

#include "archive/zip/reader.h"

namespace zip {

reader_interface::reader_interface(nio::input* archive)
    : generic::reader_pimpl(archive)
    , fReader(std::make_unique<zip::reader>(archive))
{
}

reader_interface::~reader_interface() = default;

void reader_interface::start()
{
	fReader->start();
}

void reader_interface::finish()
{
	fReader->finish();
}

generic::element* reader_interface::next()
{
	return fReader->next();
}

void reader_interface::resume()
{
	fReader->resume();
}

void reader_interface::cancel()
{
	fReader->cancel();
}

void reader_interface::set_passphrase(std::string passphrase)
{
	fReader->use_passphrase(std::move(passphrase));
}

} // namespace zip
