#pragma once

// What the controller's flows share: waiting for a task on the interface thread, the progress
// window of a flow, the busy mark of a document and the path a save chooser proposes.

#include <chrono>
#include <future>
#include <set>

#include "document/kovodoccontroller.h"
#include "vd_platform/pump/vdp_messagepump.h"

class KovoDoc;
class VD_Path;
class VD_String;
class VD_ProgressDialog;
class VD_Wnd;

// Wakes the interface thread when a task ends, so that a wait asleep in the progress dialog's
// pump sees the result at once.
struct TaskEndWaker {
	~TaskEndWaker() { vdp::MessagePump::Shared().Wake(); }
};

template <class Future>
void WaitForFuture(const Future& task, const KovoDocController::ProgressCallback& progress)
{
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	const bool onPump = pump.IsPumpThread();
	while (task.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
		// A task's synchronous send (a missing-file question) is answered from here.
		const bool delivered = onPump && pump.DeliverQueued();
		if (progress)
			progress();
		else if (!delivered)
			(void)task.wait_for(std::chrono::milliseconds(1));
	}
}

// Marks a document as worked on by a task for the length of a scope.
class BusyScope {
public:
	BusyScope(std::set<const KovoDoc*>& busy, const KovoDoc* document)
	    : fBusy(busy)
	    , fDocument(document)
	{
		fBusy.insert(fDocument);
	}
	~BusyScope() { fBusy.erase(fDocument); }
	BusyScope(const BusyScope&) = delete;
	BusyScope& operator=(const BusyScope&) = delete;

private:
	std::set<const KovoDoc*>& fBusy;
	const KovoDoc* fDocument;
};

// A progress dialog over the owner while a flow waits; its pump is the wait's callback.
class FlowProgress {
public:
	FlowProgress(VD_Wnd* owner, const char* title, const char* message, const char* path);
	~FlowProgress() { Close(); }
	FlowProgress(const FlowProgress&) = delete;
	FlowProgress& operator=(const FlowProgress&) = delete;

	KovoDocController::ProgressCallback Callback() const;
	void Close();

private:
	VD_ProgressDialog* fDialog = nullptr;
};

// What a save chooser proposes for the document in the format: its own path with the format's
// extension and that file name, or no path and its display name.
void InitialSavePath(KovoDoc& document, int32_t format, VD_Path& path, VD_String& name);
