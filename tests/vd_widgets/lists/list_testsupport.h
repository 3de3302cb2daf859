#pragma once

#include <string>
#include <vector>

#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/support/widget_fixture.h"

namespace listtest {

// Keeps what the lists send: the code and whether the message marks a double click.
class SentMessages : public MessageRecorder {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			doubleClicks.push_back(message->GetString("doubleclick").Buffer());
		MessageRecorder::HandleMessage(message);
	}
	std::vector<std::string> doubleClicks;
};

} // namespace listtest
