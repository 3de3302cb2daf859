#include "vd_platform/window/vdp_modalrun.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vd_platform/pump/vdp_messagepump.h"

namespace vdp {

namespace {

struct WaitingRequest {
	const void* key;
	std::function<void()> request;
};

// The runs from the outermost to the innermost, and the requests waiting for them to end. On
// the pump's thread only.
std::vector<ModalRun*> sRuns;
std::vector<WaitingRequest> sWaiting;
// The keys of the requests being carried out, which may ask the user (the save question).
std::vector<const void*> sCarrying;

void CarryOut(const void* key, const std::function<void()>& request)
{
	struct Carrying {
		explicit Carrying(const void* key) { sCarrying.push_back(key); }
		~Carrying() { sCarrying.pop_back(); }
		Carrying(const Carrying&) = delete;
		Carrying& operator=(const Carrying&) = delete;
	} carrying(key);
	request();
}

bool Listed(const void* key)
{
	return std::find(sCarrying.begin(), sCarrying.end(), key) != sCarrying.end()
	    || std::any_of(sWaiting.begin(), sWaiting.end(),
	        [key](const WaitingRequest& each) { return each.key == key; });
}

} // namespace

ModalRun::ModalRun(std::function<void()> cancel)
    : fCancel(std::move(cancel))
{
	sRuns.push_back(this);
}

ModalRun::~ModalRun()
{
	sRuns.erase(std::remove(sRuns.begin(), sRuns.end(), this), sRuns.end());
	if (sWaiting.empty())
		return;
	// The run around this one is ended at the next turn, once the code that waited for this one
	// has gone on, as a Cancel pressed then would; with none left the outermost loop carries the
	// requests out.
	MessagePump& pump = MessagePump::Shared();
	if (!sRuns.empty())
		pump.PostCall(nullptr, [] { _CancelInnermost(); });
	else
		pump.Wake();
}

bool ModalRun::AnyRunning()
{
	return !sRuns.empty();
}

void ModalRun::WhenNoneRuns(const void* key, std::function<void()> request)
{
	// The same request asked again while its own question is open, or while it waits, is
	// one request.
	if (Listed(key))
		return;
	if (sRuns.empty()) {
		CarryOut(key, request);
		return;
	}
	sWaiting.push_back({key, std::move(request)});
	_CancelInnermost();
}

void ModalRun::CarryOutWaiting()
{
	// A request being carried out holds the stack as a message handler does.
	if (!sRuns.empty() || sWaiting.empty() || !sCarrying.empty())
		return;
	std::vector<WaitingRequest> due;
	due.swap(sWaiting);
	for (size_t i = 0; i < due.size(); i++) {
		// A request may leave a run of its own going; the rest wait for it.
		if (!sRuns.empty()) {
			sWaiting.insert(sWaiting.begin(), std::make_move_iterator(due.begin() + ptrdiff_t(i)),
			    std::make_move_iterator(due.end()));
			return;
		}
		CarryOut(due[i].key, due[i].request);
	}
}

void ModalRun::_CancelInnermost()
{
	if (sRuns.empty())
		return;
	ModalRun* innermost = sRuns.back();
	if (innermost->fCancelled || !innermost->fCancel)
		return;
	innermost->fCancelled = true;
	// The run may end, and go, inside its cancel.
	const std::function<void()> cancel = innermost->fCancel;
	cancel();
}

} // namespace vdp
