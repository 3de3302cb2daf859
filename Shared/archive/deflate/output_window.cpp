#include "archive/deflate/output_window.h"

#include <cstring>

#include "archive/nio/output.h"

namespace deflate {

namespace {

// What the target receives at a time, beside the history and the longest match.
constexpr size_t kPiece = 65536;

} // namespace

output_window::output_window(nio::output* target, size_t history, size_t longest)
    : fTarget(target)
    , fHistory(history)
    , fLongest(longest)
    , fCapacity(history + longest + kPiece)
    , fData(std::make_unique_for_overwrite<uint8_t[]>(fCapacity + kSlack))
{
}

output_window::~output_window() = default;

void output_window::emit()
{
	if (fFill > fWritten) {
		fTarget->write(fData.get() + fWritten, fFill - fWritten);
		fWritten = fFill;
	}
}

void output_window::_Slide()
{
	emit();
	if (fFill > fHistory) {
		const size_t drop = fFill - fHistory;
		std::memmove(fData.get(), fData.get() + drop, fHistory);
		fFill -= drop;
		fWritten -= drop;
	}
}

} // namespace deflate
