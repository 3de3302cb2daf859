#pragma once

#include "archive/nio/filter_input.h"

namespace nio {

// A filter input that digests every byte passing through it.
class digest_input_base : public filter_input {
public:
	explicit digest_input_base(input* source)
	    : filter_input(source)
	{
	}
	virtual int digest_size() const = 0;
	virtual const uint8_t* digest_value() const = 0;
};

// open() resets the digest D and close() finishes it; neither touches the source.
template <class D> class digest_input : public digest_input_base, public D {
public:
	explicit digest_input(input* source)
	    : digest_input_base(source)
	{
		D::reset();
	}

	void open() override { D::reset(); }
	void close() override { D::finish(); }
	void finish() override { D::finish(); }

	size_t raw_read(void* destination, size_t n) override
	{
		const size_t count = fSource->read(destination, n);
		D::update(destination, count);
		fPosition += count;
		return count;
	}

	int raw_get() override
	{
		const int byte = fSource->get();
		if (byte >= 0) {
			const uint8_t b = static_cast<uint8_t>(byte);
			D::update(&b, 1);
			++fPosition;
		}
		return byte;
	}

	int digest_size() const override { return D::kSize; }
	const uint8_t* digest_value() const override { return D::value(); }
};

} // namespace nio
