#include "archive/lz/window_input.h"

#include <algorithm>
#include <cstring>

namespace lz {

namespace {

// Room beyond the history and the look-ahead: the buffer moves about this often.
constexpr uint64_t kStep = 131072;

} // namespace

window_input::window_input(nio::input* source, uint64_t window, uint64_t lookahead)
    : nio::filter_input(source)
    , fWindow(window)
    , fLookahead(lookahead)
    , fSize(window + lookahead + kStep)
    , fBuffer(std::make_unique<uint8_t[]>(fSize))
{
	_Fill();
}

window_input::~window_input() = default;

void window_input::_Fill()
{
	uint64_t fill = fEnd - fBase;
	while (!fSourceDone && fill < fSize) {
		const size_t got = fSource->read(fBuffer.get() + fill, static_cast<size_t>(fSize - fill));
		if (got == 0)
			fSourceDone = true;
		fill += got;
	}
	fEnd = fBase + fill;
	// Past the mark the look-ahead runs short: then the buffer moves and fills
	// again. At the end of the source only the move is left to do.
	const uint64_t movePoint = fBase + fSize - fLookahead;
	if (!fSourceDone)
		fMark = fEnd - fLookahead;
	else
		fMark = std::min(fEnd, movePoint);
}

void window_input::_Slide()
{
	if (fBase + fSize - fCurrent <= fLookahead && fCurrent - fBase > fWindow) {
		const uint64_t drop = fCurrent - fWindow - fBase;
		std::memmove(fBuffer.get(), fBuffer.get() + drop, static_cast<size_t>(fEnd - fBase - drop));
		fBase += drop;
	}
	_Fill();
}

} // namespace lz
