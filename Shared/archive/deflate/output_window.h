#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nio {
class output;
}

namespace deflate {

// The decoder's output: a buffer of history + longest match + 64 KiB. When an
// append would not fit, the bytes not yet written go to the target and the
// oldest are dropped so that exactly `history` bytes stay behind the fill; so
// the target receives pieces of about 64 KiB and every back-reference within
// the window finds its bytes in the buffer.
class output_window {
public:
	// Slack behind the buffer, for copies that move eight bytes at a time.
	static constexpr size_t kSlack = 16;

	output_window(nio::output* target, size_t history, size_t longest);
	~output_window();

	// Makes room for n more bytes at data() + fFill.
	void room(size_t n)
	{
		if (fFill + n > fCapacity)
			_Slide();
	}

	// Writes the bytes not yet written to the target.
	void emit();

	uint8_t* data() noexcept { return fData.get(); }
	size_t capacity() const noexcept { return fCapacity; }
	size_t history() const noexcept { return fHistory; }
	size_t longest() const noexcept { return fLongest; }
	void set_target(nio::output* target) noexcept { fTarget = target; }

	// Bytes held (history and new), and how many of them the target has.
	size_t fFill = 0;
	size_t fWritten = 0;

private:
	void _Slide();

	nio::output* fTarget;
	size_t fHistory;
	size_t fLongest;
	size_t fCapacity;
	std::unique_ptr<uint8_t[]> fData;
};

} // namespace deflate
