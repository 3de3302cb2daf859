#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"

class KovoDoc;

// Records the document notifications it is registered for, in order, with the document each
// names; unregisters itself when it goes.
class DocumentNoteRecorder : public VD_Handler {
public:
	explicit DocumentNoteRecorder(std::vector<int32_t> codes)
	    : fCodes(std::move(codes))
	{
		for (int32_t code : fCodes)
			VD_NotificationCenter::Get()->AddObserver(this, code);
	}
	~DocumentNoteRecorder() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	DocumentNoteRecorder(const DocumentNoteRecorder&) = delete;
	DocumentNoteRecorder& operator=(const DocumentNoteRecorder&) = delete;

	void HandleMessage(VD_Message* message) override
	{
		notes.emplace_back(message->fWhat, static_cast<KovoDoc*>(message->GetPtr("KovoDoc")));
	}

	std::vector<std::pair<int32_t, KovoDoc*>> notes;

private:
	std::vector<int32_t> fCodes;
};
