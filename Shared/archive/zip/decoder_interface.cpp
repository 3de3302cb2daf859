#include "archive/zip/decoder_interface.h"

#include "archive/zip/decoder.h"

namespace zip {

decoder_interface::decoder_interface(nio::input* archive)
    : generic::decoder_pimpl(archive)
    , fDecoder(std::make_unique<zip::decoder>(archive))
{
}

decoder_interface::~decoder_interface() = default;

void decoder_interface::begin()
{
	fDecoder->begin();
}

void decoder_interface::end()
{
	fDecoder->end();
}

nio::filter_input* decoder_interface::open_item(uint64_t position)
{
	return fDecoder->open_item(position);
}

void decoder_interface::finish_item()
{
	fDecoder->finish_item();
}

void decoder_interface::set_passphrase(std::string passphrase)
{
	fDecoder->use_passphrase(std::move(passphrase));
}

} // namespace zip
