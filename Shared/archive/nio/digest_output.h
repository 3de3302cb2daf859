#pragma once

#include "archive/nio/filter_output.h"

namespace nio {

// A filter output that digests every byte passing through it.
class digest_output_base : public filter_output {
public:
	explicit digest_output_base(output* target)
	    : filter_output(target)
	{
	}
	virtual int digest_size() const = 0;
	virtual const uint8_t* digest_value() const = 0;
};

// open() resets the digest D and close() finishes it; neither flushes the target.
// Bytes the target refuses are not digested.
template <class D> class digest_output : public digest_output_base, public D {
public:
	explicit digest_output(output* target)
	    : digest_output_base(target)
	{
		D::reset();
	}

	void open() override { D::reset(); }
	void close() override { D::finish(); }
	void finish() override { D::finish(); }

	void write(const void* bytes, size_t n) override
	{
		fTarget->write(bytes, n);
		D::update(bytes, n);
		fPosition += n;
	}

	void put(uint8_t byte) override
	{
		fTarget->put(byte);
		D::update(&byte, 1);
		++fPosition;
	}

	int digest_size() const override { return D::kSize; }
	const uint8_t* digest_value() const override { return D::value(); }
};

} // namespace nio
